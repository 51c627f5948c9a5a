# render: the trajectory picture painter.
target_link_libraries(helvora-cli PRIVATE helvora_cyclescore)
