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
# given to cmake --install only then.
set(HALODRAFT_SYSTEMD_USER_DIR "lib/systemd/user" CACHE STRING
    "Where the player's systemd user unit goes, relative to the install prefix unless absolute")
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${CMAKE_INSTALL_FULL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/\${CMAKE_INSTALL_FULL_BINDIR}\")
  endif()
  configure_file(\"${HALODRAFT_DIST_DIR}/halodraft-player.service\"
                 \"${CMAKE_BINARY_DIR}/dist/halodraft-player.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/dist/halodraft-player.service
        DESTINATION ${HALODRAFT_SYSTEMD_USER_DIR})
