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
