# The Cycles tab: form, plot options menu items, frame dump; the export
# dialogs it opens come from helvora_export.
target_sources(helvora_cycles PRIVATE
  ${CMAKE_SOURCE_DIR}/forms/cyclestab.ui
  ${CMAKE_CURRENT_SOURCE_DIR}/cyclestab_dump.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/spinboxaction.cpp ${CMAKE_CURRENT_SOURCE_DIR}/spinboxaction.h
  ${CMAKE_CURRENT_SOURCE_DIR}/colorpickeraction.cpp ${CMAKE_CURRENT_SOURCE_DIR}/colorpickeraction.h)
target_link_libraries(helvora_cycles PUBLIC helvora_export)
