# Install rules: the engine as a CMake package, so that find_package(orvane CONFIG) gives
# orvane::engine with its include directory and C++23 requirement, and as a pkg-config package,
# orvane-engine; when the command is built, the command with its man page and shell completions.
# The platform layer and the program's own library are linked into the executable and are not
# installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVANE_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/orvane")
set(ORVANE_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

if(ORVANE_BUILD_PROGRAM)
  install(TARGETS orvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/docs/orvane.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  # Each where its shell looks for it: bash-completion loads completions/<command> on demand,
  # and Debian's zsh and fish read their vendor directories.
  set(completions "${PROJECT_SOURCE_DIR}/packaging/completions")
  install(FILES "${completions}/orvane.bash"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME orvane)
  install(FILES "${completions}/_orvane"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
  install(FILES "${completions}/orvane.fish"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
endif()

# Exported under the names the build tree uses too: orvane::engine and the base it stands on,
# orvane::base.
set_target_properties(orvane_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(orvane_base PROPERTIES EXPORT_NAME base)
install(TARGETS orvane_engine orvane_base
  EXPORT orvaneTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
# The whole public header directories, which both fill include/orvane/: order_book.hpp includes
# the ladder and level headers and, under orvane/detail/, the types they need complete, and the
# base's headers under orvane/base/. The internal headers (src/*/internal) stay behind.
foreach(layer IN ITEMS engine base)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/apps/orvane/src/${layer}/include/orvane"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
    FILES_MATCHING PATTERN "*.hpp")
endforeach()
install(EXPORT orvaneTargets
  NAMESPACE orvane::
  DESTINATION "${ORVANE_CMAKE_PACKAGE_DIR}")

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/orvaneConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/orvaneConfig.cmake"
  INSTALL_DESTINATION "${ORVANE_CMAKE_PACKAGE_DIR}")
# Every 1.x release keeps the 1.0 interface.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/orvaneConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/orvaneConfig.cmake"
  "${PROJECT_BINARY_DIR}/orvaneConfigVersion.cmake"
  DESTINATION "${ORVANE_CMAKE_PACKAGE_DIR}")

# The pkg-config file finds the prefix from its own location (${pcfiledir}), so an installed tree
# can be moved, like the CMake package. An absolute directory setting is kept as given.
function(orvane_pkgconfig_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
file(RELATIVE_PATH ORVANE_PKGCONFIG_TO_PREFIX "/prefix/${ORVANE_PKGCONFIG_DIR}" "/prefix")
orvane_pkgconfig_path(ORVANE_PKGCONFIG_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
orvane_pkgconfig_path(ORVANE_PKGCONFIG_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/orvane-engine.pc.in"
  "${PROJECT_BINARY_DIR}/orvane-engine.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/orvane-engine.pc" DESTINATION "${ORVANE_PKGCONFIG_DIR}")
