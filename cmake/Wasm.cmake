# The WebAssembly build, under emcmake: build-wasm/varnolt.js and varnolt.wasm, one thread, for a
# Web Worker or node, and the page in build-wasm/web. Included by CMakeLists.txt when the compiler
# is Emscripten's.

option(VARNOLT_WASM_ASYNCIFY "Let the program wait for input and read it during a search (off: only for measuring what that costs)" ON)
option(VARNOLT_WEB "Build the page into build-wasm/web (needs npm and the npm registry)" ON)

# Debian's emcc runs its JavaScript optimiser under node, which does not look in Debian's own module
# folder, where that optimiser's parser (acorn) is installed: every optimised link would fail.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
  set_property(TARGET varnolt PROPERTY CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

set(VARNOLT_PLATFORM_DIR ${CMAKE_SOURCE_DIR}/src/platform)
target_compile_options(varnolt_core PUBLIC -include ${VARNOLT_PLATFORM_DIR}/AtomicRefEmscripten.h)

# The engine compiles without C++ exception catching, which in this Emscripten costs a call through
# JavaScript at every call that might throw. Only the front ends, the built-in tests and the thread
# pool catch (a FEN or an option they cannot read, a thread the system refuses): they are compiled
# with it. A throw elsewhere still reaches them.
set(VARNOLT_WASM_CATCHING -sDISABLE_EXCEPTION_CATCHING=0)
foreach(source ${CORE_SOURCES} ${CMAKE_SOURCE_DIR}/src/main/Varnolt.cpp)
  if(source MATCHES "/src/(main|test)/|/src/engine/Engine\\.cpp$")
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${VARNOLT_WASM_CATCHING}")
  endif()
endforeach()

target_link_options(varnolt PRIVATE
  ${VARNOLT_WASM_CATCHING}
  -sMODULARIZE=1 -sEXPORT_NAME=Varnolt
  -sENVIRONMENT=web,worker,node
  # 33 MB of tables with the default sizes, up to 577 MB with the largest.
  -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1
  -sTOTAL_STACK=8388608
  -sEXIT_RUNTIME=1
  --js-library ${VARNOLT_PLATFORM_DIR}/PlatformEmscripten.js
  --pre-js ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenPre.js
  --extern-post-js ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenCli.js)
if(VARNOLT_WASM_ASYNCIFY)
  target_link_options(varnolt PRIVATE -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['varnolt_input_wait','varnolt_input_yield']"
    -sASYNCIFY_STACK_SIZE=65536)
endif()
set_property(TARGET varnolt APPEND PROPERTY LINK_DEPENDS
  ${VARNOLT_PLATFORM_DIR}/PlatformEmscripten.js ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenPre.js
  ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenCli.js)
set_target_properties(varnolt PROPERTIES SUFFIX .js)

# The page: the files of web/, the program beside them and the page's npm packages, installed by
# "npm ci" from web/package-lock.json into build-wasm/web/node_modules (the tests' own packages,
# the development ones, are left out).
if(VARNOLT_WEB)
  find_program(NPM_PROGRAM npm)
  if(NOT NPM_PROGRAM)
    message(FATAL_ERROR "The page needs npm (Debian: apt-get install npm); -DVARNOLT_WEB=OFF builds the program alone.")
  endif()
  set(WEB_SOURCE ${CMAKE_SOURCE_DIR}/web)
  set(WEB_OUT ${CMAKE_BINARY_DIR}/web)
  set(WEB_FILES index.html app.js style.css varnolt-engine.js varnolt-worker.js)
  list(TRANSFORM WEB_FILES PREPEND ${WEB_SOURCE}/ OUTPUT_VARIABLE WEB_SOURCES)
  file(MAKE_DIRECTORY ${WEB_OUT})
  add_custom_command(OUTPUT ${WEB_OUT}/node_modules/.package-lock.json
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_SOURCE}/package.json ${WEB_SOURCE}/package-lock.json ${WEB_OUT}
    COMMAND ${NPM_PROGRAM} ci --omit=dev --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${WEB_OUT}/node_modules/.package-lock.json
    WORKING_DIRECTORY ${WEB_OUT}
    DEPENDS ${WEB_SOURCE}/package.json ${WEB_SOURCE}/package-lock.json
    COMMENT "npm ci: the page's packages")
  add_custom_target(web ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_SOURCES} $<TARGET_FILE_DIR:varnolt>/varnolt.js
            $<TARGET_FILE_DIR:varnolt>/varnolt.wasm ${WEB_OUT}
    DEPENDS varnolt ${WEB_SOURCES} ${WEB_OUT}/node_modules/.package-lock.json
    COMMENT "The page in ${WEB_OUT}")
endif()
