# The cycles and samples export dialogs, thin forms over helvora_exportcore.
add_library(helvora_export STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cyclesexportdialog.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cyclesexportdialog.h
  ${CMAKE_CURRENT_SOURCE_DIR}/samplesexportdiaglog.cpp ${CMAKE_CURRENT_SOURCE_DIR}/samplesexportdiaglog.h
  ${CMAKE_SOURCE_DIR}/forms/cyclesexportdialog.ui
  ${CMAKE_SOURCE_DIR}/forms/samplesexportdiaglog.ui)
target_include_directories(helvora_export PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(helvora_export PUBLIC
  helvora_exportcore helvora_store helvora_prompt helvora_resources Qt6::Widgets)
