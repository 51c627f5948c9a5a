helvora_add_test(NAME tst_install
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_install.cpp
  LIBS Qt6::Core)
target_compile_definitions(tst_install PRIVATE
  HELVORA_CMAKE="${CMAKE_COMMAND}" HELVORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
