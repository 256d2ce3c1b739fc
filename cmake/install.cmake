# cmake --install: the editor, its pictures, and what a Linux desktop needs to
# list it and to let the seated user reach the controller boxes.
# The editor looks for its pictures in <prefix>/share/halodraft/Images when
# none lie beside it (src/app/resources.cpp), so bin/ and share/ go together.
include(GNUInstallDirs)

set(HALODRAFT_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule goes, relative to the install prefix unless absolute")

install(TARGETS halodraft RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Everything the build rendered; the stamp only tells the build it is done.
install(DIRECTORY ${CMAKE_BINARY_DIR}/Images
        DESTINATION ${CMAKE_INSTALL_DATADIR}/halodraft
        PATTERN ".rendered" EXCLUDE)

set(HALODRAFT_DIST_DIR ${PROJECT_SOURCE_DIR}/dist/linux)
install(FILES ${HALODRAFT_DIST_DIR}/halodraft.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HALODRAFT_DIST_DIR}/io.github.halodraft.HaloDraft.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${HALODRAFT_DIST_DIR}/60-halodraft.rules
        DESTINATION ${HALODRAFT_UDEV_RULES_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/images/icon/halodraft.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# HALODRAFT_ICON_SIZES comes from images/CMakeLists.txt, which renders them.
foreach(n ${HALODRAFT_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/Images/icon/${n}x${n}/halodraft.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps)
endforeach()

# The player as a systemd user service. Its ExecStart names the installed
# program, so the unit is completed when it is installed: the prefix may be
# given to cmake --install only then, and so is where the unit goes:
#   /usr, /usr/local      <prefix>/lib/systemd/user (searched by systemd)
#   inside $HOME          $XDG_DATA_HOME/systemd/user (~/.local/share/...),
#                         which `systemctl --user` searches
#   anything else         <prefix>/share/systemd/user, with a word on how to
#                         make systemd see it
set(HALODRAFT_USER_UNIT_DIR "" CACHE STRING
    "Where the player's systemd user unit goes, relative to the install prefix unless absolute; empty: chosen by the prefix")
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${CMAKE_INSTALL_FULL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/\${CMAKE_INSTALL_FULL_BINDIR}\")
  endif()
  configure_file(\"${HALODRAFT_DIST_DIR}/halodraft-player.service\"
                 \"${CMAKE_BINARY_DIR}/dist/halodraft-player.service\" @ONLY)
  set(unit_dir \"${HALODRAFT_USER_UNIT_DIR}\")
  get_filename_component(prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  set(home \"\$ENV{HOME}\")
  if(unit_dir STREQUAL \"\")
    if(prefix STREQUAL \"/usr\" OR prefix STREQUAL \"/usr/local\")
      set(unit_dir \"lib/systemd/user\")
    elseif(home AND NOT home STREQUAL \"/\" AND (prefix STREQUAL home OR prefix MATCHES \"^\${home}/\"))
      set(data_home \"\$ENV{XDG_DATA_HOME}\")
      if(NOT data_home)
        set(data_home \"\${home}/.local/share\")
      endif()
      set(unit_dir \"\${data_home}/systemd/user\")
    else()
      set(unit_dir \"share/systemd/user\")
      message(STATUS \"The player's unit goes to \${prefix}/share/systemd/user, where systemd does not look: \"
                     \"copy it to ~/.config/systemd/user/ to use it.\")
    endif()
  endif()
  if(NOT IS_ABSOLUTE \"\${unit_dir}\")
    set(unit_dir \"\${prefix}/\${unit_dir}\")
  endif()
  file(INSTALL \"${CMAKE_BINARY_DIR}/dist/halodraft-player.service\" DESTINATION \"\${unit_dir}\")
")
