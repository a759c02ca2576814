# What `cmake --install` puts where, the manual page and the bash completion made from README.md,
# and the Debian package (`cpack -G DEB`, see tools/package).
include(GNUInstallDirs)

set(KLARVEN_SUMMARY "view, convert and list RIPscrip screen files")

# The manual page, the completion and the package description are made from the README at build
# time, so a new option in the README's option table reaches them without another edit. The
# page's date honours SOURCE_DATE_EPOCH, so a package built twice from one commit is the same.
string(TIMESTAMP klarven_man_date "%Y-%m-%d" UTC)
add_executable(klarven_docgen ${CMAKE_SOURCE_DIR}/tools/docgen.cpp)
set(klarven_docs_dir ${CMAKE_BINARY_DIR}/docs)
set(klarven_docs
    ${klarven_docs_dir}/klarven.1
    ${klarven_docs_dir}/klarven.bash-completion
    ${klarven_docs_dir}/description.txt)
add_custom_command(
    OUTPUT ${klarven_docs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${klarven_docs_dir}
    COMMAND klarven_docgen ${CMAKE_SOURCE_DIR}/README.md ${PROJECT_VERSION} ${klarven_man_date}
        ${KLARVEN_SUMMARY} ${CMAKE_SOURCE_DIR}/cmake/completion.bash.in ${klarven_docs_dir}
    DEPENDS klarven_docgen ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/completion.bash.in
    COMMENT "Making the manual page, the bash completion and the package description from README.md"
    VERBATIM)
add_custom_target(klarven_docs ALL DEPENDS ${klarven_docs})

# A build that did not finish leaves the files of an earlier one in the build folder, and
# `cmake --install` would install them without a word. The stamp is written once everything
# installed has been built; when a source of the program is newer than it, the last build did
# not get that far, and the install stops before it copies anything.
set(klarven_built_stamp ${CMAKE_BINARY_DIR}/klarven-built.stamp)
add_custom_target(klarven_built ALL COMMAND ${CMAKE_COMMAND} -E touch ${klarven_built_stamp})
add_dependencies(klarven_built klarven klarven_window klarven_docs)
set(klarven_source_globs ${CMAKE_SOURCE_DIR}/tools/*.cpp)   # the font and manual makers
foreach(dir ${KLARVEN_CORE_DIRS} ${KLARVEN_NATIVE_DIRS} cmake)
    list(APPEND klarven_source_globs ${CMAKE_SOURCE_DIR}/${dir}/*)
endforeach()
install(CODE "
    file(GLOB_RECURSE klarven_sources LIST_DIRECTORIES false ${klarven_source_globs})
    foreach(source ${CMAKE_SOURCE_DIR}/CMakeLists.txt ${CMAKE_SOURCE_DIR}/README.md \${klarven_sources})
        if(NOT EXISTS \"${klarven_built_stamp}\" OR \"\${source}\" IS_NEWER_THAN \"${klarven_built_stamp}\")
            message(FATAL_ERROR \"not installing: \${source} is newer than the last complete \"
                \"build of ${CMAKE_BINARY_DIR}; build it (cmake --build ${CMAKE_BINARY_DIR}), then \"
                \"install again\")
        endif()
    endforeach()
")

install(TARGETS klarven RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS klarven_window LIBRARY DESTINATION ${KLARVEN_MODULE_DIR})
install(FILES ${klarven_docs_dir}/klarven.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${klarven_docs_dir}/klarven.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME klarven)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo.rip DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package. dpkg-shlibdeps finds the packages of the libraries klarven links, so the
# dependencies follow whatever the build links without a list to keep. The description is read
# when cpack runs (cmake/cpack-time.cmake), after the build made it.
set(CPACK_PACKAGE_NAME klarven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${KLARVEN_SUMMARY})
set(CPACK_KLARVEN_DESCRIPTION_FILE ${klarven_docs_dir}/description.txt)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack-time.cmake)
set(KLARVEN_PACKAGE_CONTACT "KLARVEN maintainers <klarven@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${KLARVEN_PACKAGE_CONTACT})
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-staging.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libarchive is loaded by name at run time, so dpkg-shlibdeps cannot see it: its package is
# the one that holds the library the build found.
execute_process(COMMAND dpkg-query -S ${ARCHIVE_LIBDIR}/${KLARVEN_LIBARCHIVE_SONAME}
    OUTPUT_VARIABLE libarchive_owner RESULT_VARIABLE libarchive_query ERROR_QUIET)
if(libarchive_query EQUAL 0 AND libarchive_owner MATCHES "^([^:,]+)")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS ${CMAKE_MATCH_1})
endif()
include(CPack)
