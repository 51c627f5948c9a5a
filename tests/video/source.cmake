helvora_add_test(NAME tst_videosource
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_videosource.cpp ${CMAKE_CURRENT_LIST_DIR}/videoclips.h
  LIBS helvora_videocore)
target_include_directories(tst_videosource PRIVATE ${CMAKE_CURRENT_LIST_DIR})

helvora_add_test(NAME tst_videoview
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_videoview.cpp
  LIBS helvora_videocore)

helvora_add_test(NAME tst_clivideo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clivideo.cpp ${CMAKE_CURRENT_LIST_DIR}/videoclips.h
  LIBS helvora_videocore)
target_include_directories(tst_clivideo PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(tst_clivideo helvora-cli)
