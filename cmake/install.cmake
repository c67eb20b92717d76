# Install rules: the orvane command with its man page, and the engine as a CMake package, so that
# find_package(orvane CONFIG) gives orvane::engine with its include directory and C++23
# requirement. The platform layer and the program's own library are linked into the executable
# and are not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVANE_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/orvane")

install(TARGETS orvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/docs/orvane.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# Exported under the name the build tree uses too: orvane::engine.
set_target_properties(orvane_engine PROPERTIES EXPORT_NAME engine)
install(TARGETS orvane_engine
  EXPORT orvaneTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
# The whole header directory is the public interface: order_book.hpp includes the ladder, level
# and pool headers, so none of them can be left out.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/apps/orvane/src/lib/include/orvane"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  FILES_MATCHING PATTERN "*.hpp")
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
