# The perspective-correction frame, and helvora-cli correct / clear-corrections
# against its buttons.
helvora_add_test(NAME tst_perspectivecorr
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_perspectivecorr.cpp ${CMAKE_CURRENT_LIST_DIR}/panelsupport.h
  LIBS helvora_sampling helvora_videocore helvora_testsupport)
add_dependencies(tst_perspectivecorr helvora-cli)
