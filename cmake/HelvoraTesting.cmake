# helvora_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [GL])
#
# Builds one Qt Test executable and registers it with CTest. Tests that create
# OpenGL widgets pass GL: QOpenGLWidget cannot get a context on the offscreen
# platform, so those run under xvfb-run on xcb with Mesa's software renderer,
# on a screen of 1600x1200 pixels. Every other test runs on the offscreen
# platform and needs no display.
function(helvora_add_test)
  cmake_parse_arguments(T "GL" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  # The helpers every suite shares (header-only): runs of helvora-cli and of
  # the ffmpeg tool, generated projects, the settling of the video player.
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  if(T_GL)
    helvora_add_screen_test(NAME ${T_NAME} TARGET ${T_NAME} SCREEN 1600x1200 TIMEOUT ${T_TIMEOUT})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    helvora_test_environment(${T_NAME} offscreen "${T_TIMEOUT}")
  endif()
endfunction()

# helvora_add_screen_test(NAME <name> TARGET <test executable> SCREEN <WxH>)
#
# Runs a GL test executable (made by helvora_add_test) once more under Xvfb on
# a screen of the given size, for what depends on the screen (the window on a
# small laptop screen).
function(helvora_add_screen_test)
  cmake_parse_arguments(T "" "NAME;TARGET;SCREEN;TIMEOUT" "" ${ARGN})
  add_test(NAME ${T_NAME}
           COMMAND xvfb-run -a -s "-screen 0 ${T_SCREEN}x24" $<TARGET_FILE:${T_TARGET}>)
  helvora_test_environment(${T_NAME} xcb "${T_TIMEOUT}")
  # The test checks that it runs on the screen it is meant for.
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "HELVORA_TEST_SCREEN=${T_SCREEN}")
endfunction()

# The environment of one registered test: its platform plugin, and its own
# cache and configuration folders, named after the test.
function(helvora_test_environment name platform timeout)
  set(runtime_dir ${CMAKE_BINARY_DIR}/xdg-runtime)
  file(MAKE_DIRECTORY ${runtime_dir})
  file(CHMOD ${runtime_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(T_NAME ${name})
  set(T_TIMEOUT ${timeout})
  # Each test's own cache and configuration folders, so that no test reads or
  # writes the user's (the video index cache and the user's settings go there).
  set(cache_dir ${CMAKE_BINARY_DIR}/test-cache/${T_NAME})
  file(MAKE_DIRECTORY ${cache_dir})
  set(config_dir ${CMAKE_BINARY_DIR}/test-config/${T_NAME})
  file(MAKE_DIRECTORY ${config_dir})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};XDG_RUNTIME_DIR=${runtime_dir};XDG_CACHE_HOME=${cache_dir};XDG_CONFIG_HOME=${config_dir};TZ=Europe/Warsaw;LC_ALL=C.UTF-8;LIBGL_ALWAYS_SOFTWARE=1;HELVORA_CLI=$<TARGET_FILE:helvora-cli>")
endfunction()
