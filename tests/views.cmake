hd_test(tst_views_geometry SOURCES tst_views_geometry.cpp LIBS halodraft_core)
hd_test(tst_views_ring SOURCES tst_views_ring.cpp LIBS halodraft_gui)
hd_test(tst_views_host SOURCES tst_views_host.cpp LIBS halodraft_gui)
hd_test(tst_views_cells_geometry SOURCES tst_views_cells_geometry.cpp LIBS halodraft_core)
