helvora_add_test(NAME tst_samplesmodel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_samplesmodel.cpp
  LIBS helvora_store helvora_testsupport)
