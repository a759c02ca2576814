# Read by cpack for each package it makes: the long description made from the README by the build.
if(NOT EXISTS "${CPACK_KLARVEN_DESCRIPTION_FILE}")
    message(FATAL_ERROR "${CPACK_KLARVEN_DESCRIPTION_FILE} is missing: build before packaging")
endif()
file(READ "${CPACK_KLARVEN_DESCRIPTION_FILE}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
