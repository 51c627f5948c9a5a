helvora_add_test(NAME tst_newprojectwizard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_newprojectwizard.cpp
  LIBS helvora_app helvora_testsupport)
