# What a Windows player downloads: the program as one file in a zip, and a
# German installer made with NSIS (packaging/windows/morvanispiel.nsi).
#   build-windows/Morvanispiel-<version>-windows-x64.zip
#   build-windows/Morvanispiel-<version>-Setup.exe
# Both come with the target windows_packages.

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
