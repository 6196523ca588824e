# What `cmake --install <build> --prefix P` puts where: the executable in P/bin, the content
# in P/share/knockhaul/assets, the desktop entry, its icon and the AppStream metainfo where
# desktops and software centres look for them, the licence and the libraries' notices in
# P/share/doc/knockhaul.
include(GNUInstallDirs)

set(KH_INSTALL_ASSETS_DIR ${CMAKE_INSTALL_DATADIR}/knockhaul/assets)
# The executable finds its content from its own folder, not from the prefix it was built
# for, so that an installed tree copied or moved elsewhere as a whole still plays.
file(RELATIVE_PATH kh_assets_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/knockhaul/assets)
target_compile_definitions(engine_scene PRIVATE KH_INSTALLED_ASSETS="${kh_assets_from_bin}")

install(TARGETS knockhaul RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${KH_INSTALL_ASSETS_DIR})

set(kh_packaging ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${kh_packaging}/io.github.knockhaul.KnockHaul.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${kh_packaging}/knockhaul.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${kh_packaging}/knockhaul-256.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME knockhaul.png)
install(FILES ${kh_packaging}/io.github.knockhaul.KnockHaul.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
