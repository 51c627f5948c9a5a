# The multi-cycle frame dump (SVG series or video), shared by the Cycles tab
# and helvora-cli.
target_sources(helvora_cyclescore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/framedump.cpp ${CMAKE_CURRENT_LIST_DIR}/framedump.h)
target_link_libraries(helvora_cyclescore PUBLIC helvora_videocore)
