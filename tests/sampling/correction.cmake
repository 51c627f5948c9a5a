helvora_add_test(NAME tst_correction
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_correction.cpp
  LIBS helvora_samplingcore)
