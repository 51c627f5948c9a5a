# helvora-cli correct / clear-corrections: the perspective correction.
target_link_libraries(helvora-cli PRIVATE helvora_samplingcore helvora_videocore)
