# What `cmake --install` puts where, the manual page and the bash completion made from README.md,
# and the Debian package (`cpack -G DEB`, see tools/package).
include(GNUInstallDirs)

set(KLARVEN_SUMMARY "view, convert and list RIPscrip screen files")

# The manual page and the completion are made from the README at build time, so a new option
# in the README's option table reaches both without another edit. The page's date honours
# SOURCE_DATE_EPOCH, so a package built twice from one commit is the same.
string(TIMESTAMP klarven_man_date "%Y-%m-%d" UTC)
add_executable(klarven_docgen ${CMAKE_SOURCE_DIR}/tools/docgen.cpp)
set(klarven_man_page ${CMAKE_BINARY_DIR}/klarven.1)
set(klarven_completion ${CMAKE_BINARY_DIR}/klarven.bash-completion)
add_custom_command(
    OUTPUT ${klarven_man_page} ${klarven_completion}
    COMMAND klarven_docgen ${CMAKE_SOURCE_DIR}/README.md ${PROJECT_VERSION} ${klarven_man_date}
        ${KLARVEN_SUMMARY} ${CMAKE_SOURCE_DIR}/cmake/completion.bash.in
        ${klarven_man_page} ${klarven_completion}
    DEPENDS klarven_docgen ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/completion.bash.in
    COMMENT "Making the manual page and the bash completion from README.md"
    VERBATIM)
add_custom_target(klarven_docs ALL DEPENDS ${klarven_man_page} ${klarven_completion})

install(TARGETS klarven RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${klarven_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${klarven_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME klarven)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo.rip DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package, described by the README's first paragraph. dpkg-shlibdeps finds the packages of the libraries klarven links, so the
# dependencies follow whatever the build links without a list to keep.
file(READ ${CMAKE_SOURCE_DIR}/README.md klarven_readme)
if(NOT klarven_readme MATCHES "^# [^\n]*\n\n(([^\n]+\n)+)")
    message(FATAL_ERROR "README.md does not start with a title and a paragraph")
endif()
string(STRIP "${CMAKE_MATCH_1}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_NAME klarven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${KLARVEN_SUMMARY})
set(KLARVEN_PACKAGE_CONTACT "KLARVEN maintainers <klarven@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${KLARVEN_PACKAGE_CONTACT})
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)   # the description holds quotes
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
