helvora_add_test(NAME tst_newprojectwizard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_newprojectwizard.cpp
  LIBS helvora_app helvora_testsupport)

# The main window holds OpenGL views.
helvora_add_test(NAME tst_mainwindow GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindow.cpp
  LIBS helvora_app helvora_testsupport)
