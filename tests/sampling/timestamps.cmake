helvora_add_test(NAME tst_timestamps
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timestamps.cpp
  LIBS helvora_samplingcore)
