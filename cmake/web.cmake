# The browser build (emcmake, the web preset): the libraries the desktop build finds with
# pkg-config come from the WebAssembly builds of their Debian sources that scripts/web/libs
# makes, under the same target names, so the folders' libraries link them the same way.
#
#   MERVOLA_WEB_PREFIX   what scripts/web/libs printed (include/, lib/)

if(NOT MERVOLA_WEB_PREFIX)
  message(FATAL_ERROR "the web build needs -DMERVOLA_WEB_PREFIX=$(scripts/web/libs)")
endif()
set(web_lib ${MERVOLA_WEB_PREFIX}/lib)
set(web_include ${MERVOLA_WEB_PREFIX}/include)

# No threads: the page runs on its own thread alone, and so does the node program; the libraries
# were built the same way. The game's threads' work runs on the thread that wants it there
# (src/engine/threads.h), so the page asks no cross-origin isolation of its server.

# This libc++ has the coroutines only as <experimental/coroutine>: web/include bridges them.
# Its compiler then warns at every coroutine that the TS names are going away; they are the only
# ones this libc++ has.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The header-only libraries come from the host's Debian packages, one folder each, never the
# host's whole /usr/include (its C library is not this one).
set(web_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${web_host_include})
foreach(dir glm toml++ CLI nlohmann)
  file(CREATE_LINK /usr/include/${dir} ${web_host_include}/${dir} SYMBOLIC)
endforeach()

function(mervola_web_lib name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l IN LISTS ARGN)
    list(APPEND libs ${web_lib}/lib${l}.a)
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
                        INTERFACE_INCLUDE_DIRECTORIES "${web_include}")
endfunction()

mervola_web_lib(PkgConfig::SDL2 SDL2)
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             ${web_include}/SDL2)
mervola_web_lib(PkgConfig::SDL2_MIXER SDL2_mixer)
mervola_web_lib(PkgConfig::SDL2_TTF SDL2_ttf freetype z)
mervola_web_lib(PkgConfig::BULLET BulletDynamics BulletCollision LinearMath)
set_property(TARGET PkgConfig::BULLET APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             ${web_include}/bullet)
mervola_web_lib(PkgConfig::SQLITE3 sqlite3)
mervola_web_lib(PkgConfig::ZLIB z)
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL) # emscripten's own WebGL library
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_host_include})
include_directories(SYSTEM ${web_host_include})

# What the browser build's programs link with: WebGL 2 only, memory that grows, the JS helpers
# that SDL's emscripten drivers call (the SDL port of emscripten would add them).
set(MERVOLA_WEB_OUT ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "where the page goes")
set(web_link_common
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/link/sdl-js-helpers.json)

# The headless program for node (build-web/node/mervola.js): the same command line as the
# desktop binary, on the real file system, for the side-by-side runs of the bot.
function(mervola_web_programs)
  # The stores report what stops them (a damaged file, a failed write) by throwing, and catch it
  # themselves; the page's check of its data directory catches what is left. Exceptions are
  # caught there only: catching everywhere would slow every call that may unwind.
  target_compile_options(mervola_sqlite PRIVATE -sDISABLE_EXCEPTION_CATCHING=0)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/web_page.cpp TARGET_DIRECTORY mervola_app
               APPEND PROPERTY COMPILE_OPTIONS -sDISABLE_EXCEPTION_CATCHING=0)
  set(web_catching -sDISABLE_EXCEPTION_CATCHING=0)
  target_link_options(mervola PRIVATE ${web_catching})

  # The stores write on the caller's thread (no writer threads, so no workers to start).
  # web/node/pre.js sets V8's tiering for a short run, and web/node/compile-hints.js writes into
  # the linked module which functions V8 optimizes at once (see there and web/README.md): it
  # runs the new program's bot once per scene and names functions by the link's symbol map.
  find_program(MERVOLA_NODE NAMES node nodejs REQUIRED)
  find_program(MERVOLA_EMNM emnm REQUIRED)
  target_link_options(mervola PRIVATE ${web_link_common} -sENVIRONMENT=node -sNODERAWFS=1
                      -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 --emit-symbol-map
                      --pre-js ${CMAKE_SOURCE_DIR}/web/node/pre.js)
  set_property(TARGET mervola APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node/pre.js
               ${CMAKE_SOURCE_DIR}/web/node/compile-hints.js)
  add_custom_command(TARGET mervola POST_BUILD
    COMMAND ${MERVOLA_NODE} ${CMAKE_SOURCE_DIR}/web/node/compile-hints.js $<TARGET_FILE:mervola>
            ${web_lib}/libsqlite3.a ${MERVOLA_EMNM}
    COMMENT "Choosing the node program's optimized functions" VERBATIM)
  set_target_properties(mervola PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MERVOLA_WEB_OUT}/node
                        SUFFIX .js)

  # The page's program (build-web/mervola-web.js, .wasm, .data): the frame loop
  # yields each frame to the browser (ASYNCIFY, see web/README.md), storage lives on IndexedDB,
  # the two fonts are packed at the paths the renderer opens.
  add_executable(mervola_page ${CMAKE_SOURCE_DIR}/src/main.cpp)
  target_compile_options(mervola_page PRIVATE ${MERVOLA_WARNINGS})
  target_link_libraries(mervola_page PRIVATE mervola_app)
  target_link_options(mervola_page PRIVATE ${web_catching})
  # Each font travels cut down to the characters the game can show (ASCII, Latin-1, common
  # punctuation, the euro and arrows), packed at the path of the whole font: DejaVu Sans Bold
  # goes from 354 kB to 27 kB gzipped, most of the page's data.
  find_program(MERVOLA_PYFTSUBSET pyftsubset REQUIRED)
  set(fonts)
  set(font_files)
  foreach(f /usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf
            /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    get_filename_component(name ${f} NAME)
    set(cut ${CMAKE_BINARY_DIR}/fonts/${name})
    add_custom_command(OUTPUT ${cut} DEPENDS ${f}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
      COMMAND ${MERVOLA_PYFTSUBSET} ${f} --output-file=${cut} --layout-features=*
              --unicodes=U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+2190-2193
      COMMENT "Cutting ${name} down to the game's characters" VERBATIM)
    list(APPEND font_files ${cut})
    list(APPEND fonts "SHELL:--preload-file ${cut}@${f}")
  endforeach()
  add_custom_target(mervola_page_fonts DEPENDS ${font_files})
  target_link_options(mervola_page PRIVATE ${web_link_common} -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
    -sASYNCIFY_ADD=@${CMAKE_SOURCE_DIR}/web/link/asyncify-add.json -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=0 -lidbfs.js -sINVOKE_RUN=1
    "-sEXPORTED_RUNTIME_METHODS=['ccall']"
    -sEXPORTED_FUNCTIONS=@${CMAKE_SOURCE_DIR}/web/link/page-exports.json --pre-js ${CMAKE_SOURCE_DIR}/web/page/pre.js
    ${fonts})
  add_dependencies(mervola_page mervola_page_fonts)
  set_property(TARGET mervola_page APPEND PROPERTY LINK_DEPENDS
               ${CMAKE_SOURCE_DIR}/web/page/pre.js ${font_files})
  set_target_properties(mervola_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MERVOLA_WEB_OUT}
                        OUTPUT_NAME mervola-web SUFFIX .js)
endfunction()

# The page around the program, copied beside it.
foreach(f index.html page.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/page/${f} ${MERVOLA_WEB_OUT}/${f} COPYONLY)
endforeach()
