# The browser build: emscripten's compilers (emcmake), WebGL 2, OpenAL over WebAudio,
# the html5 events, IndexedDB for the settings. The header-only libraries come from
# the host's /usr/include through a folder of links, so the rest of /usr/include (the
# host's libc) never shadows emscripten's.
set(FW_WEB_INCLUDE "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${FW_WEB_INCLUDE}")
foreach(dir nlohmann fmt CLI stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${FW_WEB_INCLUDE}/${dir}" SYMBOLIC)
endforeach()

# Exceptions are caught in normal flow (the loader's and the settings' errors).
add_compile_options(-fexceptions)
# Its clang 14 takes the coroutines of web/compat/coroutine, and says they go away in 15.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# What emscripten's own libc++ lacks of C++20.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/compat")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${FW_WEB_INCLUDE}")
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE "${FW_WEB_INCLUDE}")
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${FW_WEB_INCLUDE}")
# stb_truetype stands in for FreeType; stb_image reads the catalogue icons.
add_library(fw_web_stb INTERFACE)
target_include_directories(fw_web_stb SYSTEM INTERFACE "${FW_WEB_INCLUDE}/stb")

# The data file's folders: the game's assets, and the fonts the desktop reads from
# /usr/share/fonts, at the same paths.
set(FW_ASSET_DIR "/assets")
set(FW_WEB_FONTS /usr/share/fonts/truetype/wqy/wqy-microhei.ttc /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# The program as fireworks.js, fireworks.wasm and fireworks.data, with our own page.
function(fw_web_program target)
  # SHELL: keeps each repeated --preload-file with its argument (CMake folds repeats).
  set(preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets")
  foreach(font ${FW_WEB_FONTS})
    if(NOT EXISTS "${font}")
      message(FATAL_ERROR "${font} is missing: run scripts/setup.sh")
    endif()
    list(APPEND preload "SHELL:--preload-file ${font}@${font}")
  endforeach()
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=[FS]
    -lopenal -lidbfs.js -lhtml5
    "--post-js=${CMAKE_SOURCE_DIR}/web/post.js"
    ${preload})
  set_target_properties(${target} PROPERTIES SUFFIX ".js" LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/post.js")
  foreach(f index.html)
    configure_file("${CMAKE_SOURCE_DIR}/web/${f}" "${CMAKE_BINARY_DIR}/${f}" COPYONLY)
  endforeach()
  file(COPY "${CMAKE_SOURCE_DIR}/assets/pages" DESTINATION "${CMAKE_BINARY_DIR}")
endfunction()
