# helvora-cli dump: the frame dump loop and the trajectory painting.
target_link_libraries(helvora-cli PRIVATE helvora_cyclescore)
