helvora_add_test(NAME tst_recorder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recorder.cpp ${CMAKE_CURRENT_LIST_DIR}/recorderprobe.h
  LIBS helvora_videocore Qt6::Gui)
target_include_directories(tst_recorder PRIVATE ${CMAKE_CURRENT_LIST_DIR})
