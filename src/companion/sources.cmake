target_sources(halodraft_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/companion_channel.cpp)

# Background play: the player as a systemd user service, driven over D-Bus.
# A library of its own, so only what needs QtDBus links it.
set(HD_PLAYER_UNIT ${PROJECT_SOURCE_DIR}/dist/linux/halodraft-player.service)
file(READ ${HD_PLAYER_UNIT} HD_PLAYER_UNIT_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HD_PLAYER_UNIT})
configure_file(${CMAKE_CURRENT_LIST_DIR}/player_unit_text.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/companion/player_unit_text.h @ONLY)
add_library(halodraft_companion STATIC ${CMAKE_CURRENT_LIST_DIR}/background_player.cpp)
target_include_directories(halodraft_companion PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(halodraft_companion PUBLIC halodraft_core Qt5::Core Qt5::DBus)
target_link_libraries(halodraft_gui PUBLIC halodraft_companion)
