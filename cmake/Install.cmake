# cmake --install: the programs in bin (velmora_program), their read-only files in the data folder,
# launchers, icons, metainfo and the sound-server rules. A user's first start makes the per-user
# home that links to the data folder.
# The programs find the data folder (VELMORA_DATA_INSTALL_DIR) from their own folder (src/core).

install(DIRECTORY ${VELMORA_HOME_DIR}/Skin ${VELMORA_HOME_DIR}/SysMent ${VELMORA_HOME_DIR}/RingWave
                  ${VELMORA_HOME_DIR}/GreetingWave
        DESTINATION ${VELMORA_DATA_INSTALL_DIR})
install(DIRECTORY ${VELMORA_HOME_DIR}/ DESTINATION ${VELMORA_DATA_INSTALL_DIR}
        FILES_MATCHING PATTERN "*.lang"
        PATTERN "Skin" EXCLUDE PATTERN "SysMent" EXCLUDE PATTERN "RingWave" EXCLUDE
        PATTERN "GreetingWave" EXCLUDE PATTERN "Database" EXCLUDE PATTERN "Log" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/src/data/schema.sql ${CMAKE_SOURCE_DIR}/src/data/schema-pg.sql
        DESTINATION ${VELMORA_DATA_INSTALL_DIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/install-db.sh DESTINATION ${VELMORA_DATA_INSTALL_DIR})

set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop}/net.drav.velmoradesk.desktop ${desktop}/net.drav.dialbook.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/net.drav.velmoradesk.metainfo.xml ${desktop}/net.drav.dialbook.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon velmora-desk velmora-dialbook)
  install(FILES ${desktop}/${icon}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_BINARY_DIR}/resources/desktop/48x48/${icon}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
endforeach()

# The desktop's sound server leaves the telephone's card to the program.
install(FILES ${desktop}/51-velmora-desk.lua DESTINATION ${CMAKE_INSTALL_DATADIR}/wireplumber/main.lua.d)
install(FILES ${desktop}/70-velmora-desk.rules DESTINATION lib/udev/rules.d)
