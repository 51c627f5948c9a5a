# Repaint cost of the time-series and trajectory plots over 100,000 samples.
add_executable(bench_plots ${CMAKE_CURRENT_LIST_DIR}/bench_plots.cpp)
target_link_libraries(bench_plots PRIVATE helvora_benchsupport helvora_cyclescore helvora_store Qt6::Gui Qt6::Sql)
