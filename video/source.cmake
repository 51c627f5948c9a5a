# Frame-accurate reading of a video file, without a display.
target_sources(helvora_videocore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ffmpegptr.h
  ${CMAKE_CURRENT_LIST_DIR}/videosource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/videosource.h
  ${CMAKE_CURRENT_LIST_DIR}/videoview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/videoview.h)
