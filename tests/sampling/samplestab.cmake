helvora_add_test(NAME tst_samplestab GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_samplestab.cpp
  LIBS helvora_app helvora_testsupport)
