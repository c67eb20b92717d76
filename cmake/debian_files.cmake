# Run by CPack on its staging tree, before the Debian package is made: lays out the documentation
# as Debian expects it (gzipped man pages, a changelog and a copyright file in the package's doc
# directory) and adds the package's lintian overrides. A plain `cmake --install` keeps the man
# page uncompressed and has none of these files.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(staged_prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc_dir "${staged_prefix}/share/doc/${CPACK_PACKAGE_NAME}")

# gzip -n leaves the file name and time stamp out, so the package is reproducible.
function(orvane_gzip file)
  execute_process(COMMAND gzip -9 -n -f "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB_RECURSE man_pages "${staged_prefix}/share/man/*.[1-9]")
foreach(page IN LISTS man_pages)
  orvane_gzip("${page}")
endforeach()

file(MAKE_DIRECTORY "${doc_dir}")
file(COPY "${CPACK_ORVANE_DEBIAN_DIR}/copyright" "${CPACK_ORVANE_DEBIAN_DIR}/changelog"
  DESTINATION "${doc_dir}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
orvane_gzip("${doc_dir}/changelog")

set(overrides "${staged_prefix}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${staged_prefix}/share/lintian/overrides")
file(COPY_FILE "${CPACK_ORVANE_DEBIAN_DIR}/lintian-overrides" "${overrides}")
file(CHMOD "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
