# The Debian package of the game (scripts/package.sh builds it): binary, content, documents, desktop
# entry and icon, manual page, copyright and changelog. Depends is filled from the binary's shared libraries
# by dpkg-shlibdeps; the font the window draws its text with is named by hand because it is read as a file,
# not linked. The package preset installs the binary in /usr/games (CMAKE_INSTALL_BINDIR games), where
# Debian puts games.

# The changelog's newest entry is this version: a package whose two versions differ is refused here.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog SKYCROWD_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT SKYCROWD_CHANGELOG_TOP MATCHES "^skycrowd \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its newest entry (${SKYCROWD_CHANGELOG_TOP}) is not version "
                      "${PROJECT_VERSION} of CMakeLists.txt: add an entry for it")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
# Compressed without a name or time, as Debian ships changelogs (the same text gives the same bytes).
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page, skycrowd(6), written from the binary's own --help (tools/manpage.py).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/skycrowd.6.gz
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/manpage.py $<TARGET_FILE:skycrowd> ${PROJECT_VERSION}
            ${PROJECT_BINARY_DIR}/skycrowd.6.gz
    DEPENDS skycrowd ${PROJECT_SOURCE_DIR}/tools/manpage.py VERBATIM)
  add_custom_target(skycrowd_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/skycrowd.6.gz)
  # Optional: a build of the binary alone (scripts/play.sh) still installs.
  install(FILES ${PROJECT_BINARY_DIR}/skycrowd.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 OPTIONAL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skycrowd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual 3D game: merge stick-figure units, lead the crowd to the boss")
set(CPACK_PACKAGE_DESCRIPTION "Before each run the player buys stick-figure units with coins and merges equal
ones on a board of nine plates. A tap on start sends them down the track as a
crowd: onto gliders, through multiplier gates that clone it, past enemy groups,
to the boss of the level. Coins, the board and the level carry over between
runs.

It plays in a window with mouse or touch, or headless with a built-in bot that
prints a report; the same program checks level content and plays balancing
sweeps.")
set(CPACK_PACKAGE_CONTACT "skycrowd developers <skycrowd@example.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window reaches OpenGL through libepoxy, which opens libGL at run time, so no link names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
