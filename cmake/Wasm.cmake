# The WebAssembly build, under emcmake: build-wasm/varnolt.js and varnolt.wasm, one thread, for a
# Web Worker or node; beside it varnolt-threads.js, .wasm and .worker.js, the same program on
# threads with shared memory, for a page that is cross-origin isolated; and the page in
# build-wasm/web. Included by CMakeLists.txt when the compiler is Emscripten's.

option(VARNOLT_WASM_ASYNCIFY "Let the program wait for input and read it during a search (off: only for measuring what that costs)" ON)
option(VARNOLT_WASM_THREADS "Build the threaded program too (varnolt-threads.js)" ON)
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

# The threaded program: the same sources compiled again with shared memory and atomics. The
# program's main runs in a thread of its own (PROXY_TO_PTHREAD), so it may block on its input while
# the module's first thread receives the lines; it needs no Asyncify. Each thread gets the stack
# that a native thread has.
if(VARNOLT_WASM_THREADS)
  add_library(varnolt_core_threads STATIC ${CORE_SOURCES})
  target_include_directories(varnolt_core_threads PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(varnolt_core_threads PUBLIC -pthread -include ${VARNOLT_PLATFORM_DIR}/AtomicRefEmscripten.h)
  add_executable(varnolt_threads src/main/Varnolt.cpp)
  target_link_libraries(varnolt_threads PRIVATE varnolt_core_threads)
  target_compile_definitions(varnolt_threads PRIVATE VARNOLT_VERSION="${PROJECT_VERSION}")
  if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
    set_property(TARGET varnolt_threads PROPERTY CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  endif()
  # The heap grows in one thread while JavaScript in another may hold a view of it: Emscripten's
  # own code checks its views at each access (its warning says so at every link).
  target_link_options(varnolt_threads PRIVATE
    ${VARNOLT_WASM_CATCHING} -Wno-pthreads-mem-growth
    -pthread -sPROXY_TO_PTHREAD=1 -sPTHREAD_POOL_SIZE=1
    -sDEFAULT_PTHREAD_STACK_SIZE=8388608
    -sMODULARIZE=1 -sEXPORT_NAME=Varnolt
    -sENVIRONMENT=web,worker,node
    -sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2147483648
    -sTOTAL_STACK=8388608
    -sEXIT_RUNTIME=1
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    "SHELL:--pre-js ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenThreads.js"
    "SHELL:--pre-js ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenPre.js"
    --extern-post-js ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenCli.js)
  set_property(TARGET varnolt_threads APPEND PROPERTY LINK_DEPENDS
    ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenPre.js ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenThreads.js
    ${VARNOLT_PLATFORM_DIR}/PlatformEmscriptenCli.js)
  set_target_properties(varnolt_threads PROPERTIES OUTPUT_NAME varnolt-threads SUFFIX .js)
endif()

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
  set(WEB_FILES index.html app.js style.css varnolt-engine.js varnolt-worker.js service-worker.js manifest.webmanifest
    icon.svg)
  list(TRANSFORM WEB_FILES PREPEND ${WEB_SOURCE}/ OUTPUT_VARIABLE WEB_SOURCES)
  file(MAKE_DIRECTORY ${WEB_OUT})
  add_custom_command(OUTPUT ${WEB_OUT}/node_modules/.package-lock.json
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_SOURCE}/package.json ${WEB_SOURCE}/package-lock.json ${WEB_OUT}
    COMMAND ${NPM_PROGRAM} ci --omit=dev --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${WEB_OUT}/node_modules/.package-lock.json
    WORKING_DIRECTORY ${WEB_OUT}
    DEPENDS ${WEB_SOURCE}/package.json ${WEB_SOURCE}/package-lock.json
    COMMENT "npm ci: the page's packages")
  set(WEB_PROGRAMS $<TARGET_FILE_DIR:varnolt>/varnolt.js $<TARGET_FILE_DIR:varnolt>/varnolt.wasm)
  set(WEB_PROGRAM_TARGETS varnolt)
  if(VARNOLT_WASM_THREADS)
    list(APPEND WEB_PROGRAMS $<TARGET_FILE_DIR:varnolt_threads>/varnolt-threads.js
      $<TARGET_FILE_DIR:varnolt_threads>/varnolt-threads.wasm $<TARGET_FILE_DIR:varnolt_threads>/varnolt-threads.worker.js)
    list(APPEND WEB_PROGRAM_TARGETS varnolt_threads)
  endif()
  add_custom_target(web ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_SOURCES} ${WEB_PROGRAMS} ${WEB_OUT}
    DEPENDS ${WEB_PROGRAM_TARGETS} ${WEB_SOURCES} ${WEB_OUT}/node_modules/.package-lock.json
    COMMENT "The page in ${WEB_OUT}")
endif()
