add_executable(bench_export ${CMAKE_CURRENT_SOURCE_DIR}/bench_export.cpp)
target_link_libraries(bench_export PRIVATE helvora_exportcore helvora_benchsupport Qt6::Core Qt6::Sql)
