# Frames per second of the video frame dump (painting and encoding).
add_executable(bench_recorder ${CMAKE_CURRENT_LIST_DIR}/bench_recorder.cpp)
target_link_libraries(bench_recorder PRIVATE
  helvora_benchsupport helvora_cyclescore helvora_videocore Qt6::Gui)
