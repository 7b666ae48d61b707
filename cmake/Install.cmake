# `cmake --install build/default --prefix DIR`: the executable, its data folder, the desktop
# entry, the icon at the usual sizes and the AppStream metainfo, laid out as a desktop expects:
#
#   DIR/bin/pawtumble
#   DIR/share/pawtumble/                 the data folder (the build's Resources)
#   DIR/share/applications/<id>.desktop
#   DIR/share/icons/hicolor/NxN/apps/<id>.png, scalable/apps/<id>.svg
#   DIR/share/metainfo/<id>.metainfo.xml
#
# The executable finds the data folder from where it is itself (PAW_DATA_FROM_EXECUTABLE).
include(GNUInstallDirs)

set(PAW_APP_ID com.torvane.pawtumble)
set(PAW_RELEASE_DATE 2026-12-25)  # of the version in project(); bump both together
set(PAW_INSTALL_DIR ${CMAKE_SOURCE_DIR}/platform/desktop/install)
set(PAW_ICON_SOURCE ${CMAKE_SOURCE_DIR}/assets/icon/pawtumble.svg)
set(PAW_ICON_SIZES 16 22 24 32 48 64 128 256 512)

file(RELATIVE_PATH PAW_DATA_FROM_EXECUTABLE
     /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_DATADIR}/pawtumble)
target_compile_definitions(pawtumble PRIVATE
                           PAW_DATA_FROM_EXECUTABLE="${PAW_DATA_FROM_EXECUTABLE}")

# The icon, drawn once from its SVG at each size during the build.
find_program(PAW_RSVG_CONVERT rsvg-convert REQUIRED)
set(PAW_ICON_PNGS "")
foreach(size IN LISTS PAW_ICON_SIZES)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${PAW_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
                       COMMAND ${PAW_RSVG_CONVERT} -w ${size} -h ${size} ${PAW_ICON_SOURCE} -o ${png}
                       DEPENDS ${PAW_ICON_SOURCE} VERBATIM)
    list(APPEND PAW_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${PAW_ICON_PNGS})

configure_file(${PAW_INSTALL_DIR}/${PAW_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${PAW_APP_ID}.metainfo.xml @ONLY)

install(TARGETS pawtumble RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The contents of Resources; in CI's second pass that is a link to another build's folder,
# which install(DIRECTORY) would copy as a link: the folder it names is copied instead.
file(REAL_PATH ${CMAKE_BINARY_DIR}/Resources PAW_RESOURCES_FOLDER)
install(DIRECTORY ${PAW_RESOURCES_FOLDER}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pawtumble)
install(FILES ${PAW_INSTALL_DIR}/${PAW_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PAW_ICON_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PAW_APP_ID}.svg)
install(FILES ${CMAKE_BINARY_DIR}/install/${PAW_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
