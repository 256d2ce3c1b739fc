target_sources(halodraft_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/notification_sync_event.cpp)
