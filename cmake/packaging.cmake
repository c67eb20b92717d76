# CPack: one Debian package, orvane_<version>_<arch>.deb, with the command, its man page and
# shell completions, and the engine library, headers, CMake and pkg-config packages, installed
# under /usr. Build it with `cmake --workflow --preset package`.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orvane")
set(CPACK_PACKAGE_VENDOR "Orvane developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "in-memory limit order book simulator and matching engine")
# Lines of at most 80 characters, as dpkg shows them unwrapped; no semicolons or quotes, which
# would not survive CPack's generated configuration.
set(CPACK_PACKAGE_DESCRIPTION [=[
Orvane simulates the limit order book of an equity exchange, with prices in
Indian rupees. Its benchmark command measures how fast the price-time-priority
matching engine fills orders. Its paper-session command runs a scripted paper
trade on a seeded book, paid for from a virtual margin account.

Completions for bash, zsh and fish come with the command.

The package also ships the matching engine as a static C++23 library with
its headers, a CMake package (find_package(orvane) gives orvane::engine)
and a pkg-config file, orvane-engine.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Orvane maintainers <maintainers@orvane.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Depends on exactly the shared libraries the binary links (libc, libstdc++, libgcc).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

# Gzips the man page and adds the changelog, copyright and lintian overrides to the staged files.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake")
set(CPACK_ORVANE_DEBIAN_DIR "${PROJECT_SOURCE_DIR}/packaging/debian")
include(CPack)
