# What a Windows player downloads: the program as one file in a zip, and an
# installer in German and English made with NSIS (packaging/windows/morvanispiel.nsi).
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

# The licence goes beside the program, named so that Windows opens it.
set(morvani_licence ${CMAKE_BINARY_DIR}/COPYING.txt)
configure_file(COPYING ${morvani_licence} COPYONLY)

add_custom_command(OUTPUT ${morvani_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${morvani_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${morvani_zip} --format=zip morvanispiel.exe COPYING.txt
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS morvanispiel ${morvani_licence}
  COMMENT "The program and its licence in ${morvani_zip}")

find_program(MORVANI_MAKENSIS makensis)
# morvani_installer(OUTFILE VERSION): the installer of this program as version VERSION.
function(morvani_installer outfile version)
  add_custom_command(OUTPUT ${outfile}
    COMMAND ${MORVANI_MAKENSIS} -V2 -NOCD
            -DVERSION=${version}
            -DPROGRAM=$<TARGET_FILE:morvanispiel>
            -DICON=${MORVANI_ICO}
            -DLICENCE=${morvani_licence}
            -DOUTFILE=${outfile}
            ${morvani_nsi}
    DEPENDS morvanispiel ${morvani_nsi} ${MORVANI_ICO} ${morvani_licence}
    COMMENT "The installer ${outfile}")
endfunction()
if(MORVANI_MAKENSIS)
  morvani_installer(${morvani_setup} ${PROJECT_VERSION})
  add_custom_target(windows_packages DEPENDS ${morvani_zip} ${morvani_setup})
  # The installer test upgrades from an older version: this one, numbered 0.9.0.
  if(MORVANI_BUILD_TESTS)
    set(MORVANI_OLDER_SETUP ${CMAKE_BINARY_DIR}/tests/windows/Morvanispiel-0.9.0-Setup.exe)
    morvani_installer(${MORVANI_OLDER_SETUP} 0.9.0)
    add_custom_target(windows_older_installer ALL DEPENDS ${MORVANI_OLDER_SETUP})
  endif()
else()
  add_custom_target(windows_packages DEPENDS ${morvani_zip}
    COMMAND ${CMAKE_COMMAND} -E echo "makensis (Debian: nsis) not found: no installer")
endif()
