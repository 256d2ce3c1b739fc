# Controller set-up tests. The set-up widgets are compiled into the view
# test over the widget-free box scan (halodraft_setup); the view test switches to the
# virtual controller boxes, so every probe and test light lands in the
# simulator.
set(HD_SETUP_DIR ${PROJECT_SOURCE_DIR}/src/setup)
set(HD_SETUP_WIDGETS
  ${HD_SETUP_DIR}/controller_box.h ${HD_SETUP_DIR}/controller_box.cpp
  ${HD_SETUP_DIR}/warning_view.h ${HD_SETUP_DIR}/warning_view.cpp
  ${HD_SETUP_DIR}/setup_view.h ${HD_SETUP_DIR}/setup_view.cpp)

hd_test(tst_controller_view_logic
  SOURCES tst_controller_view_logic.cpp
  LIBS halodraft_setup)

hd_test(tst_controller_view
  SOURCES tst_controller_view.cpp ${HD_SETUP_WIDGETS}
  LIBS halodraft_setup Qt5::Widgets)
target_compile_definitions(tst_controller_view PRIVATE HALODRAFT_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(tst_controller_view images)
