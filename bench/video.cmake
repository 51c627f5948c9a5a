# Opening, random seeking and stepping through a generated full-HD clip.
add_executable(bench_video ${CMAKE_CURRENT_LIST_DIR}/bench_video.cpp)
target_link_libraries(bench_video PRIVATE helvora_benchsupport helvora_videocore)
