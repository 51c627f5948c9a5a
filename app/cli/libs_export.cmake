target_link_libraries(helvora-cli PRIVATE helvora_exportcore)
target_sources(helvora-cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/exportcommand.cpp ${CMAKE_CURRENT_LIST_DIR}/exportcommand.h)
