# Time of "Correct all samples" and "Clear all fixed values" over 100,000 samples.
add_executable(bench_correction ${CMAKE_CURRENT_LIST_DIR}/bench_correction.cpp)
target_link_libraries(bench_correction PRIVATE helvora_benchsupport helvora_sampling Qt6::Widgets Qt6::Test)
