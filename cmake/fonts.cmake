# Converts the console bitmap fonts and the Hershey stroke fonts into C++ source at build time.
# Sources: console-setup-linux (PSF) and hershey-fonts-data (.jhf), see tools/packages.txt.
find_package(ZLIB REQUIRED)

set(KLARVEN_PSF_DIR "/usr/share/consolefonts" CACHE PATH "Directory of the PSF console fonts")
set(KLARVEN_HERSHEY_DIR "/usr/share/hershey-fonts" CACHE PATH "Directory of the Hershey fonts")

set(klarven_font_inputs
    ${KLARVEN_PSF_DIR}/Uni2-VGA8.psf.gz
    ${KLARVEN_PSF_DIR}/Uni2-VGA14.psf.gz
    ${KLARVEN_HERSHEY_DIR}/rowmant.jhf      # triplex
    ${KLARVEN_HERSHEY_DIR}/futural.jhf      # small, simplex, european
    ${KLARVEN_HERSHEY_DIR}/rowmans.jhf      # sans-serif of the fitted layout
    ${KLARVEN_HERSHEY_DIR}/gothiceng.jhf    # gothic
    ${KLARVEN_HERSHEY_DIR}/cursive.jhf      # script
    ${KLARVEN_HERSHEY_DIR}/timesib.jhf      # triplex script
    ${KLARVEN_HERSHEY_DIR}/timesr.jhf       # complex
    ${KLARVEN_HERSHEY_DIR}/futuram.jhf)     # sans-serif of the design layout; bold, drawn hollow
foreach(input ${klarven_font_inputs})
    if(NOT EXISTS ${input})
        message(FATAL_ERROR "Font source ${input} is missing: run tools/install-deps")
    endif()
endforeach()

add_executable(klarven_fontconv ${CMAKE_SOURCE_DIR}/tools/fontconv.cpp)
target_link_libraries(klarven_fontconv PRIVATE ZLIB::ZLIB)
target_include_directories(klarven_fontconv PRIVATE ${CMAKE_SOURCE_DIR})   # device/cp437.h

set(klarven_font_output ${CMAKE_BINARY_DIR}/generated/klarven_font_data.cpp)
add_custom_command(
    OUTPUT ${klarven_font_output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND klarven_fontconv ${klarven_font_output} ${klarven_font_inputs}
    DEPENDS klarven_fontconv ${klarven_font_inputs}
    COMMENT "Converting the bitmap and stroke fonts"
    VERBATIM)

list(APPEND KLARVEN_GENERATED_SOURCES ${klarven_font_output})
