# wasm.cmake - what every program of the WebAssembly build shares (included
# from the top-level CMakeLists.txt when Emscripten's toolchain is in use).
#
# All programs but the page's engine (web/, property ENGINE_WEB) are node
# programs: they see the real file system and the process's standard streams,
# and they end the process when main returns, so CTest and the sameness
# checks run them as they run the native ones, with node as the emulator.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ENGINE_NODE node REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ENGINE_NODE})
endif()
set(WASM_NODE_PROGRAM "$<NOT:$<BOOL:$<TARGET_PROPERTY:ENGINE_WEB>>>")
# Deep searches keep a move list per node on the stack, as on Windows.
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=33554432 -sINITIAL_MEMORY=67108864
                 "$<${WASM_NODE_PROGRAM}:-sENVIRONMENT=node>"
                 "$<${WASM_NODE_PROGRAM}:-sNODERAWFS=1>"
                 "$<${WASM_NODE_PROGRAM}:-sEXIT_RUNTIME=1>"
                 "$<${WASM_NODE_PROGRAM}:SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-loader.js>")
# The engine as a program to start (the end-to-end harness execs it).
set(ENGINE_NODE_LAUNCHER ${CMAKE_BINARY_DIR}/engine-node)
set(ENGINE_NODE_THREADS_LAUNCHER ${CMAKE_BINARY_DIR}/engine-node-threads)
