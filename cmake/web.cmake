# The browser module, built with emscripten from the drawing core (tools/web): the core's
# folders whole, with web/host.cpp for what console/host.h asks of the machine, and
# web/session.cpp, become klarven.wasm, which web/bundle.mjs wraps into the ES module
# klarven.mjs and the classic script klarven.js (the module's bytes inside, for pages opened from
# file://), and the page itself, all in site/. The native folders (the terminal, the picture
# files, archives, the window, the program's file loop) are not part of it.

# The font tables are made by a tool that must run here, so a native build of this tree in
# host/ makes them.
set(klarven_host ${CMAKE_BINARY_DIR}/host)
if(NOT EXISTS ${klarven_host}/CMakeCache.txt)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX
            ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${klarven_host} -G ${CMAKE_GENERATOR}
            -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++
            -DCMAKE_BUILD_TYPE=Release -DKLARVEN_TESTS=OFF -DKLARVEN_BENCH=OFF
        RESULT_VARIABLE klarven_host_result)
    if(NOT klarven_host_result EQUAL 0)
        message(FATAL_ERROR "the native build for the font tables (${klarven_host}) failed")
    endif()
endif()
set(klarven_font_data ${klarven_host}/generated/klarven_font_data.cpp)
add_custom_target(klarven_host_fonts
    COMMAND ${CMAKE_COMMAND} --build ${klarven_host} --target klarven_fonts
    BYPRODUCTS ${klarven_font_data}
    COMMENT "Font tables from the native build in host/")

set(KLARVEN_WEB_SOURCES)
foreach(dir ${KLARVEN_CORE_DIRS} web)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND KLARVEN_WEB_SOURCES ${dir_sources})
endforeach()

add_executable(klarven_web ${KLARVEN_WEB_SOURCES} ${klarven_font_data})
add_dependencies(klarven_web klarven_host_fonts)
target_include_directories(klarven_web PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(klarven_web PRIVATE -O2)
set_target_properties(klarven_web PROPERTIES OUTPUT_NAME klarven-core SUFFIX .js
    # emscripten's JavaScript optimiser needs Debian's node modules.
    RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
target_link_options(klarven_web PRIVATE -O2
    -sMODULARIZE=1 -sEXPORT_NAME=KlarvenCore -sENVIRONMENT=web,worker
    -sINITIAL_MEMORY=2MB -sTOTAL_STACK=512KB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1GB
    -sFORCE_FILESYSTEM=1 -sEXPORTED_FUNCTIONS=_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString)

# The module, the classic script and the page, put together in site/.
file(GLOB klarven_web_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.js
    ${CMAKE_SOURCE_DIR}/web/*.mjs ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.css)
set(klarven_site ${CMAKE_BINARY_DIR}/site)
add_custom_command(
    OUTPUT ${klarven_site}/klarven.mjs ${klarven_site}/klarven.js ${klarven_site}/index.html
    COMMAND node ${CMAKE_SOURCE_DIR}/web/bundle.mjs ${CMAKE_BINARY_DIR}/klarven-core.js
        ${CMAKE_SOURCE_DIR}/examples/demo.rip ${klarven_site}
    DEPENDS klarven_web ${klarven_web_files} ${CMAKE_SOURCE_DIR}/examples/demo.rip
    COMMENT "The module, the page and the classic script in site/"
    VERBATIM)
add_custom_target(klarven_site ALL DEPENDS ${klarven_site}/klarven.mjs)
