# Dependencies of the browser build (emcmake / the "web" preset).
#
# The header-only libraries come from Debian's packages through a copy: their folders are copied
# under the build tree and used with -isystem, because /usr/include itself holds the host's C
# library, which must never reach the wasm compiler. SQLite, libcurl and threads are not used in
# the browser (the store lives in the browser's localStorage, remote fetches go through the
# browser), so their targets are empty.

set(TARNVALE_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
foreach(dir glm nlohmann spdlog fmt stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "web build: /usr/include/${dir} is missing (run scripts/install-deps.sh --web)")
  endif()
  file(COPY /usr/include/${dir} DESTINATION ${TARNVALE_WEB_INCLUDE})
endforeach()

function(tarnvale_web_interface name)
  add_library(${name} INTERFACE IMPORTED)
  target_include_directories(${name} SYSTEM INTERFACE ${ARGN})
endfunction()
tarnvale_web_interface(glm::glm ${TARNVALE_WEB_INCLUDE})
tarnvale_web_interface(nlohmann_json::nlohmann_json ${TARNVALE_WEB_INCLUDE})
tarnvale_web_interface(spdlog::spdlog ${TARNVALE_WEB_INCLUDE})
target_compile_definitions(spdlog::spdlog INTERFACE FMT_HEADER_ONLY SPDLOG_NO_THREAD_ID)
tarnvale_web_interface(SQLite::SQLite3)
tarnvale_web_interface(CURL::libcurl)
tarnvale_web_interface(Threads::Threads)

# libc++ 13 has only <experimental/coroutine>; the shim folder maps its names into std.
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
# The game and its JSON reader report bad data by throwing: exceptions stay on, as WebAssembly's own
# exception handling ("wasm", the default: no JavaScript between the game's calls, a smaller wasm)
# or emscripten's JavaScript emulation ("js").
# The engine's routines hand over to each other by symmetric transfer, which clang compiles to
# wasm tail calls. Browsers that run those (Chrome 112, Firefox 121, Safari 18.2 and later) all
# have wasm exceptions too.
set(TARNVALE_WEB_EXCEPTIONS wasm CACHE STRING "Exceptions in the browser build: wasm or js")
if(TARNVALE_WEB_EXCEPTIONS STREQUAL "js")
  set(TARNVALE_WEB_EH -fexceptions)
else()
  set(TARNVALE_WEB_EH -fwasm-exceptions)
endif()
add_compile_options(${TARNVALE_WEB_EH} -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(${TARNVALE_WEB_EH} -mtail-call)

# The SQLite store and its page scanner stay on the desktop; the browser's store replaces them.
set(TARNVALE_SOURCES_EXCLUDE "/platform/store/(sqlite_store|page_scan)\\.cpp$")
set(TARNVALE_ASSETS_DIR /assets)

# CMake knows no whole-archive linking for emscripten; wasm-ld takes the GNU flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
