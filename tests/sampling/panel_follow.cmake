# The samples panel in the real main window, on a generated video.
helvora_add_test(NAME tst_panelfollow GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_panelfollow.cpp ${CMAKE_CURRENT_LIST_DIR}/panelsupport.h
  LIBS helvora_app helvora_testsupport)
add_dependencies(tst_panelfollow helvora-cli)
