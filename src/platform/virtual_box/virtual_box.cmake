# Included from src/output/sources.cmake. The virtual controller box library:
# build/libhalodraft-virtual.so, preloadable into the editor and linked by the
# tests and benchmarks of the device output in place of hidapi.
add_library(halodraft_virtual SHARED ${CMAKE_CURRENT_LIST_DIR}/virtual_box.cpp)
set_target_properties(halodraft_virtual PROPERTIES OUTPUT_NAME halodraft-virtual AUTOMOC OFF)
target_include_directories(halodraft_virtual PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(halodraft_virtual PRIVATE Threads::Threads)
