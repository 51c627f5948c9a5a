# Frame dates, re-dating and the database work of the Samples tab's bulk
# actions: no widgets, so tests and tools link them without a display.
target_sources(helvora_samplingcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/timestamps.cpp ${CMAKE_CURRENT_LIST_DIR}/timestamps.h
  ${CMAKE_CURRENT_LIST_DIR}/sampleedits.cpp ${CMAKE_CURRENT_LIST_DIR}/sampleedits.h)
