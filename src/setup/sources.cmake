target_sources(halodraft_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/catalogue.cpp)
