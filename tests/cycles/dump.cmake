# The multi-cycle frame dump loop, without a window. Built from its own
# sources so that it needs neither the plots nor a display.
helvora_add_test(NAME tst_framedump
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_framedump.cpp
          ${CMAKE_SOURCE_DIR}/cycles/framedump.cpp ${CMAKE_SOURCE_DIR}/cycles/framedump.h
  LIBS helvora_videocore Qt6::Gui Qt6::Svg)
target_include_directories(tst_framedump PRIVATE
  ${CMAKE_SOURCE_DIR}/cycles ${CMAKE_SOURCE_DIR}/tests/video)

# helvora-cli dump, run as a separate program on a generated project.
helvora_add_test(NAME tst_dumpcli
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dumpcli.cpp ${CMAKE_CURRENT_LIST_DIR}/dumpproject.h
  LIBS helvora_store Qt6::Sql)
target_include_directories(tst_dumpcli PRIVATE ${CMAKE_SOURCE_DIR}/tests/video)
add_dependencies(tst_dumpcli helvora-cli)

# The "dump frame" button of the Cycles tab (OpenGL plots: runs under xvfb).
helvora_add_test(NAME tst_dumptab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dumptab.cpp ${CMAKE_CURRENT_LIST_DIR}/dumpproject.h
  LIBS helvora_cycles helvora_testsupport Qt6::Widgets Qt6::Sql
  GL)
target_include_directories(tst_dumptab PRIVATE ${CMAKE_SOURCE_DIR}/tests/video)
add_dependencies(tst_dumptab helvora-cli)
