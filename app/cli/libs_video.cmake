# info, frame and check read videos through the program's own decoder.
target_link_libraries(helvora-cli PRIVATE helvora_videocore)
