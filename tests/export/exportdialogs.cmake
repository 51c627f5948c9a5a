helvora_add_test(NAME tst_exportdialogs
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_exportdialogs.cpp ${CMAKE_CURRENT_SOURCE_DIR}/exportfixture.h
  LIBS helvora_export helvora_testsupport)
target_compile_definitions(tst_exportdialogs PRIVATE
  HELVORA_EXPORT_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/expected")

helvora_add_test(NAME tst_exportcore
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_exportcore.cpp ${CMAKE_CURRENT_SOURCE_DIR}/exportfixture.h
  LIBS helvora_exportcore)

helvora_add_test(NAME tst_exportcli
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_exportcli.cpp ${CMAKE_CURRENT_SOURCE_DIR}/exportfixture.h
  LIBS helvora_export helvora_testsupport)
target_compile_definitions(tst_exportcli PRIVATE
  HELVORA_EXPORT_EXPECTED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/expected")
add_dependencies(tst_exportcli helvora-cli)
