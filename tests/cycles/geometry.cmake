helvora_add_test(NAME tst_ellipsefit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_ellipsefit.cpp
  LIBS helvora_cyclescore)
