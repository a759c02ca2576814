# Turns the glyph sources of device/fonts/ into C++ source at build time (tools/fontconv.cpp;
# the formats are in device/fonts/README.md). The order of the files does not matter: each
# becomes a table named after it.
set(klarven_font_inputs
    ${CMAKE_SOURCE_DIR}/device/fonts/00-bitmap-8x8.glyphs
    ${CMAKE_SOURCE_DIR}/device/fonts/console-8x14.glyphs
    ${CMAKE_SOURCE_DIR}/device/fonts/01-triplex.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/02-small.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/03-sans-serif.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/04-gothic.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/05-script.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/06-simplex.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/07-triplex-script.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/08-complex.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/09-european.strokes
    ${CMAKE_SOURCE_DIR}/device/fonts/10-bold.strokes)

add_executable(klarven_fontconv ${CMAKE_SOURCE_DIR}/tools/fontconv.cpp)
target_include_directories(klarven_fontconv PRIVATE ${CMAKE_SOURCE_DIR})   # device/cp437.h

set(klarven_font_output ${CMAKE_BINARY_DIR}/generated/klarven_font_data.cpp)
add_custom_command(
    OUTPUT ${klarven_font_output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND klarven_fontconv ${klarven_font_output} ${klarven_font_inputs}
    DEPENDS klarven_fontconv ${klarven_font_inputs}
    COMMENT "Converting the glyph sources"
    VERBATIM)

list(APPEND KLARVEN_GENERATED_SOURCES ${klarven_font_output})
# The font tables alone, for a build that takes them from this one (the browser module's).
add_custom_target(klarven_fonts DEPENDS ${klarven_font_output})
