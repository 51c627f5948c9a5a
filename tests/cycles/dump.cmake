# The multi-cycle frame dump loop, without a window. Built from its own
# sources so that it needs neither the plots nor a display.
helvora_add_test(NAME tst_framedump
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_framedump.cpp
          ${CMAKE_SOURCE_DIR}/cycles/framedump.cpp ${CMAKE_SOURCE_DIR}/cycles/framedump.h
  LIBS helvora_videocore Qt6::Gui Qt6::Svg)
target_include_directories(tst_framedump PRIVATE
  ${CMAKE_SOURCE_DIR}/cycles ${CMAKE_SOURCE_DIR}/tests/video)
