# Run by CPack once the package's files are staged: the changelog names the
# package's maintainer, so it is written with the contact this very package
# carries (also one given to cpack with -D), and compressed as Debian wants.
set(PROJECT_VERSION ${CPACK_PACKAGE_VERSION})
set(DVK_PACKAGE_CONTACT ${CPACK_PACKAGE_CONTACT})
set(changelog ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/dorvika-sellado/changelog)
configure_file(${CPACK_DVK_CHANGELOG_TEMPLATE} ${changelog} @ONLY)
execute_process(COMMAND gzip -9n -f ${changelog} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip no comprimió ${changelog}")
endif()
