# What a Windows player downloads: the program as one file in a zip, and a
# German installer made with NSIS (packaging/windows/morvanispiel.nsi).
#   build-windows/Morvanispiel-<version>-windows-x64.zip
#   build-windows/Morvanispiel-<version>-Setup.exe
# Both come with the target windows_packages.

# The program's Windows resources: its manifest, icon and version block.
set(MORVANI_ICO ${CMAKE_CURRENT_SOURCE_DIR}/assets/icons/morvanispiel.ico)
set(MORVANI_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/morvanispiel.manifest)
configure_file(packaging/windows/morvanispiel.manifest.in ${MORVANI_MANIFEST} @ONLY)
configure_file(packaging/morvanispiel.rc.in morvanispiel.rc @ONLY)
target_sources(morvanispiel PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/morvanispiel.rc)
# windres does not see what the resource file reads.
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/morvanispiel.rc APPEND PROPERTY
  OBJECT_DEPENDS ${MORVANI_ICO} ${MORVANI_MANIFEST})

# Qt's own German (context menus, standard buttons) inside the program, as
# ":/translations/qtbase_de.qm": a Qt built for Windows from its base source
# has no translations, so the .exe carries Debian's (qt6-translations-l10n),
# or that of a Qt installed with its translations.
find_file(MORVANI_QTBASE_DE qtbase_de.qm
  HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
  PATHS /usr/share/qt6/translations
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(morvani_qt_translations ${MORVANI_QTBASE_DE} DIRECTORY)
qt_add_resources(morvani_app qt_german
  PREFIX /translations
  BASE ${morvani_qt_translations}
  FILES ${MORVANI_QTBASE_DE})

# The player gets the program without its symbol table.
target_link_options(morvanispiel PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)

set(morvani_zip ${CMAKE_BINARY_DIR}/Morvanispiel-${PROJECT_VERSION}-windows-x64.zip)
set(morvani_setup ${CMAKE_BINARY_DIR}/Morvanispiel-${PROJECT_VERSION}-Setup.exe)
set(morvani_nsi ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/morvanispiel.nsi)

add_custom_command(OUTPUT ${morvani_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${morvani_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${morvani_zip} --format=zip morvanispiel.exe
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS morvanispiel
  COMMENT "The program alone in ${morvani_zip}")

find_program(MORVANI_MAKENSIS makensis)
if(MORVANI_MAKENSIS)
  add_custom_command(OUTPUT ${morvani_setup}
    COMMAND ${MORVANI_MAKENSIS} -V2 -NOCD
            -DVERSION=${PROJECT_VERSION}
            -DPROGRAM=$<TARGET_FILE:morvanispiel>
            -DICON=${MORVANI_ICO}
            -DOUTFILE=${morvani_setup}
            ${morvani_nsi}
    DEPENDS morvanispiel ${morvani_nsi} ${MORVANI_ICO}
    COMMENT "The installer ${morvani_setup}")
  add_custom_target(windows_packages DEPENDS ${morvani_zip} ${morvani_setup})
else()
  add_custom_target(windows_packages DEPENDS ${morvani_zip}
    COMMAND ${CMAKE_COMMAND} -E echo "makensis (Debian: nsis) not found: no installer")
endif()
