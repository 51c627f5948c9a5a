# Forms of the samples panel and the perspective-correction frame.
target_sources(helvora_sampling PRIVATE
  ${CMAKE_SOURCE_DIR}/forms/samplespanel.ui ${CMAKE_SOURCE_DIR}/forms/perspectivecorr.ui)
