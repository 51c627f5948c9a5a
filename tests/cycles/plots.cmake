# Pictures of the time-series and trajectory plots, painted without a window.
helvora_add_test(NAME tst_xyplotpainter SOURCES tst_xyplotpainter.cpp plotmodels.h
                 LIBS helvora_cyclescore Qt6::Gui)
helvora_add_test(NAME tst_samplesplotpainter SOURCES tst_samplesplotpainter.cpp plotmodels.h
                 LIBS helvora_cyclescore Qt6::Gui)
helvora_add_test(NAME tst_plotwidgets SOURCES tst_plotwidgets.cpp plotmodels.h
                 LIBS helvora_cycles Qt6::Svg GL)
# helvora-cli render against the widget's renderTo.
helvora_add_test(NAME tst_rendercli SOURCES tst_rendercli.cpp
                 LIBS helvora_cycles Qt6::Widgets Qt6::Sql)
add_dependencies(tst_rendercli helvora-cli)
