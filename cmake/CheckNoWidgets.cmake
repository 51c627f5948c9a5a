# cmake -DPROGRAM=<executable> -P CheckNoWidgets.cmake
#
# Fails when the program loads the Qt Widgets library: the display-free
# libraries and the tools built only on them must run without it.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${rc})")
endif()
if(NOT libraries MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd ${PROGRAM} lists no Qt library; cannot tell what it links:\n${libraries}")
endif()
if(libraries MATCHES "libQt6Widgets")
  message(FATAL_ERROR "${PROGRAM} links Qt Widgets:\n${libraries}")
endif()
message(STATUS "${PROGRAM} links no Qt Widgets")
