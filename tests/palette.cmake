hd_test(tst_palette_logic SOURCES tst_palette_logic.cpp LIBS halodraft_core)
hd_test(tst_palette_widget SOURCES tst_palette_widget.cpp LIBS halodraft_gui)
