# Update check: the widget-free core, then the client against a local HTTPS
# server whose self-signed certificate is made with openssl at test time.
hd_test(tst_update_core SOURCES tst_update_core.cpp LIBS halodraft_core)
hd_test(tst_update_https SOURCES tst_update_https.cpp LIBS halodraft_gui Qt5::Network)
