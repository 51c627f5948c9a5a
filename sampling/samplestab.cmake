# The Samples tab's forms and its timestamp pop-up.
target_sources(helvora_sampling PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/timestamppopup.cpp ${CMAKE_CURRENT_LIST_DIR}/timestamppopup.h
  ${CMAKE_SOURCE_DIR}/forms/samplestab.ui ${CMAKE_SOURCE_DIR}/forms/timestamppopup.ui)
