# Encoding pictures into an H.264 video (display-free).
target_sources(helvora_videocore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/videorecorder.cpp ${CMAKE_CURRENT_LIST_DIR}/videorecorder.h)
