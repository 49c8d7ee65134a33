# The browser build's program: build/web/tarnvale.html, .js, .wasm and .data (the game's data files
# and the fonts, packed). Included by the top-level CMakeLists.txt when building with emscripten.

set(TARNVALE_WEB_OUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the browser build puts the page")

# The desktop painters draw the browser's picture too; the SDL window, its loop, the controller
# rumble and the desktop notifications stay on the desktop.
tarnvale_sources(WEB_PAINT_SOURCES platform/desktop)
list(FILTER WEB_PAINT_SOURCES EXCLUDE REGEX "/platform/desktop/(window|frontend|rumble|notifier)\\.cpp$")
tarnvale_sources(WEB_FRONT_SOURCES platform/web)
add_library(tarnvale_web STATIC ${WEB_PAINT_SOURCES} ${WEB_FRONT_SOURCES})
target_link_libraries(tarnvale_web PUBLIC tarnvale_platform)
target_include_directories(tarnvale_web PUBLIC ${TARNVALE_WEB_INCLUDE}/stb)
target_compile_definitions(tarnvale_web PUBLIC TARNVALE_FONT_PATH="/fonts/DejaVuSans.ttf"
                           TARNVALE_FONT_BOLD_PATH="/fonts/DejaVuSans-Bold.ttf")

# The page reads the game back with the scenario probes' own tables.
add_executable(tarnvale ${CMAKE_SOURCE_DIR}/web/main.cpp ${CMAKE_SOURCE_DIR}/app/scenario_values.cpp)
target_include_directories(tarnvale PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(tarnvale PRIVATE tarnvale_game_all tarnvale_web)
set(TARNVALE_FONT_DIR /usr/share/fonts/truetype/dejavu)
set(WEB_PACKED
    ${CMAKE_SOURCE_DIR}/assets/game.json ${CMAKE_SOURCE_DIR}/assets/levels.json
    ${CMAKE_SOURCE_DIR}/assets/remote_config.json ${TARNVALE_FONT_DIR}/DejaVuSans.ttf
    ${TARNVALE_FONT_DIR}/DejaVuSans-Bold.ttf)
set_target_properties(tarnvale PROPERTIES
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${TARNVALE_WEB_OUT}
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html;${WEB_PACKED}")
target_link_options(tarnvale PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sFETCH=1
  -sMINIFY_HTML=0
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/game.json@/assets/game.json"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/levels.json@/assets/levels.json"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/remote_config.json@/assets/remote_config.json"
  "SHELL:--preload-file ${TARNVALE_FONT_DIR}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${TARNVALE_FONT_DIR}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_tv_web_probe,_tv_web_stats,_tv_web_reset_stats,_tv_web_audio_fill
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString)
