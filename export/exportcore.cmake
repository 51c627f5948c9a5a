# Display-free part of the exports: reading a plant's samples and cycles,
# pairing cycles into frame ranges, and the CSV / HTML-table writers. Shared
# by the export dialogs and helvora-cli, so both write the same bytes.
add_library(helvora_exportcore STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/exportdata.cpp ${CMAKE_CURRENT_SOURCE_DIR}/exportdata.h
  ${CMAKE_CURRENT_SOURCE_DIR}/exportwriter.cpp ${CMAKE_CURRENT_SOURCE_DIR}/exportwriter.h)
target_include_directories(helvora_exportcore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(helvora_exportcore PUBLIC helvora_cyclescore helvora_store Qt6::Core Qt6::Sql)
