# Includes every <topic>.cmake file of the calling directory, so that each
# piece of a subsystem declares its own sources and tests in a file of its own.
macro(helvora_include_parts)
  file(GLOB _helvora_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _helvora_parts)
  foreach(_part ${_helvora_parts})
    include(${_part})
  endforeach()
endmacro()
