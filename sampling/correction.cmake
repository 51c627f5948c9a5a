# Perspective correction maths and the bulk correct/clear operations.
target_sources(helvora_samplingcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/correction.cpp ${CMAKE_CURRENT_LIST_DIR}/correction.h)
