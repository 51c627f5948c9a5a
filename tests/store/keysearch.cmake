helvora_add_test(NAME tst_keysearch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keysearch.cpp
  LIBS helvora_store)
