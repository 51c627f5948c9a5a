helvora_add_test(NAME tst_videoplayer GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_videoplayer.cpp ${CMAKE_CURRENT_LIST_DIR}/videoclips.h
  LIBS helvora_video helvora_testsupport)
target_include_directories(tst_videoplayer PRIVATE ${CMAKE_CURRENT_LIST_DIR})
