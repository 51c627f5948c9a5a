# Time-series and trajectory plots: display-free painting in the core, the
# OpenGL widgets in the tab library.
target_sources(helvora_cyclescore PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/samplesplotpainter.cpp ${CMAKE_CURRENT_SOURCE_DIR}/samplesplotpainter.h
  ${CMAKE_CURRENT_SOURCE_DIR}/xyplotpainter.cpp ${CMAKE_CURRENT_SOURCE_DIR}/xyplotpainter.h
  ${CMAKE_CURRENT_SOURCE_DIR}/cycleselection.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cycleselection.h)
target_link_libraries(helvora_cyclescore PUBLIC helvora_resources)
target_sources(helvora_cycles PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/samplesplot.cpp ${CMAKE_CURRENT_SOURCE_DIR}/samplesplot.h
  ${CMAKE_CURRENT_SOURCE_DIR}/xyplot.cpp ${CMAKE_CURRENT_SOURCE_DIR}/xyplot.h)
