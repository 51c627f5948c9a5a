# Ellipse fit and the geometry of one movement cycle.
target_sources(helvora_cyclescore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ellipsefit.cpp)
