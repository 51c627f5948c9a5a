helvora_add_test(NAME tst_projectdbhelper
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_projectdbhelper.cpp
  LIBS helvora_store)
