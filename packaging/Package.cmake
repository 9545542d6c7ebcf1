# The Debian package of the game (scripts/package.sh builds it): binary, content, documents, desktop
# entry and icon. Depends is filled from the binary's shared libraries by dpkg-shlibdeps; the font the
# window draws its text with is named by hand because it is read as a file, not linked.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skycrowd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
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
