helvora_add_test(NAME tst_timestamppopup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timestamppopup.cpp
  LIBS helvora_sampling)
