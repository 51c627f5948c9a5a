# The Cycles tab end to end on a generated project (OpenGL plots: xvfb).
helvora_add_test(NAME tst_cyclestab SOURCES tst_cyclestab.cpp
                 LIBS helvora_cycles Qt6::Widgets Qt6::Sql GL)
target_include_directories(tst_cyclestab PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
