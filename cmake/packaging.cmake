# Installation layout and the Debian package:
#   cmake --build build/release --target package   # build/release/quellin_<version>_amd64.deb
include(GNUInstallDirs)

set(QUELLIN_MAINTAINER "Quellin maintainers <maintainers@quellin.example>" CACHE STRING "Package maintainer")
# The date of this release, for the manual pages and the changelog: a build
# on another day makes the same package.
set(QUELLIN_MANUAL_DATE "2026-12-17")
set(QUELLIN_CHANGELOG_DATE "Thu, 17 Dec 2026 12:00:00 +0000")

set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(packaged_dir ${CMAKE_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Manual pages and the changelog are installed compressed (gzip -n: no name
# or time stamp inside, so the same text makes the same bytes).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(compressed "")
foreach(name quellin-player.1 quellin-sample.1 changelog)
  configure_file(${packaging_dir}/${name}.in ${packaged_dir}/${name} @ONLY)
  add_custom_command(
    OUTPUT ${packaged_dir}/${name}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${packaged_dir}/${name}
    DEPENDS ${packaged_dir}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND compressed ${packaged_dir}/${name}.gz)
endforeach()
add_custom_target(quellin_packaged_texts ALL DEPENDS ${compressed})

install(TARGETS quellin-player quellin-sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaged_dir}/quellin-player.1.gz ${packaged_dir}/quellin-sample.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${packaging_dir}/copyright ${packaged_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging_dir}/quellin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(PROGRAMS ${packaging_dir}/open-folder DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quellin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUELLIN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline viewer and player for telephone call recordings")
set(CPACK_PACKAGE_DESCRIPTION
    "Quellin catalogues a folder of .wav and .mp3 call recordings whose metadata the
recorder wrote into them as text, prints a short report and serves a Persian,
right-to-left dashboard for them on 127.0.0.1: totals and charts, a searchable
list with CSV export, a player, a play-all playlist and analytics, with Jalali
dates. It needs no internet connection.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUELLIN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries loaded at their first use (libsndfile for decoding,
# libcrypto for the session MACs), which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1 (>= 1.0.31), libssl3 (>= 3.0.0)")
# The dashboard opens in the default browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
