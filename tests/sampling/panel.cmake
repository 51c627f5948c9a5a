helvora_add_test(NAME tst_panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_panel.cpp ${CMAKE_CURRENT_LIST_DIR}/panelsupport.h
  LIBS helvora_sampling helvora_testsupport)
