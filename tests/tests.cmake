# Whole-program checks outside the unit run.

# 200 bot games in one process (built with the asan preset for leak and memory checks):
#   make soak
add_test(NAME soak.bot_games
         COMMAND mervola_tests --gtest_also_run_disabled_tests --gtest_filter=*Soak*)
set_tests_properties(soak.bot_games PROPERTIES LABELS soak TIMEOUT 1800)

# The headless game killed with SIGKILL 300 times at random moments, two copies at a time on one
# data directory; both files checked after every kill (about a minute): ctest -L crash
add_test(NAME crash.sigkill
         COMMAND mervola_tests --gtest_also_run_disabled_tests --gtest_filter=*CrashSafety*)
set_tests_properties(crash.sigkill PROPERTIES LABELS "crash;soak" TIMEOUT 900)

# A short soak for the sanitizer build (`make sanitize`, run by .ci/run): the bot plays each
# mode for 72000 frames (20 minutes of game time) in a fresh data directory. A sanitizer report
# fails it through the exit code; Classic must have ended games.
foreach(scene 1 2 3)
  add_test(NAME soak.short_scene_${scene}
           COMMAND sh -c "d=$(mktemp -d) && \"$0\" --headless --autoplay --scene ${scene} \
                   --frames 72000 --seed 1${scene} --summary --data-dir \"$d\"; rc=$?; rm -rf \"$d\"; exit $rc"
                   $<TARGET_FILE:mervola>)
  set_tests_properties(soak.short_scene_${scene} PROPERTIES LABELS soak-short TIMEOUT 600)
endforeach()
set_tests_properties(soak.short_scene_1 PROPERTIES FAIL_REGULAR_EXPRESSION "\"games\":0,")

# The renderer, the window and the real game window under a virtual display, from every
# `make test`: a fresh machine runs them (scripts/install-deps installs Xvfb). There a missing
# display fails instead of skipping (MERVOLA_REQUIRE_DISPLAY); by hand, without one, they skip.
# One virtual display at a time: `xvfb-run -a` can pick the same free number twice. -noreset:
# by default the server resets when its last client leaves, and a window opened during the
# reset finds no display.
find_program(XVFB_RUN xvfb-run REQUIRED)
set(MERVOLA_XVFB ${XVFB_RUN} -a -s "-screen 0 1280x720x24 -noreset")
add_test(NAME display.renderer_and_window
         COMMAND ${MERVOLA_XVFB} $<TARGET_FILE:mervola_tests> --gtest_filter=GlRenderer.*:SdlWindow.*)
add_test(NAME windowed.smoke
         COMMAND ${MERVOLA_XVFB} $<TARGET_FILE:mervola_tests> --gtest_also_run_disabled_tests
                 --gtest_filter=*Windowed*)
set_tests_properties(display.renderer_and_window windowed.smoke PROPERTIES
                     ENVIRONMENT MERVOLA_REQUIRE_DISPLAY=1 RESOURCE_LOCK xvfb TIMEOUT 300
                     FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|Running 0 tests")
set_tests_properties(display.renderer_and_window PROPERTIES LABELS "unit;display")
set_tests_properties(windowed.smoke PROPERTIES LABELS windowed)

# The seams between the layers and the backends. Each probe is compiled as a source of one
# library (it sees what that library's own sources see), on its own, outside the default build.
# A probe that includes what its library must not see fails, and must fail for the right reason:
# the header is not there for it. The control probe, a game source that includes the engine and
# the art, must compile.
#   name | library it is compiled as part of | what the failed build must say
set(MERVOLA_SEAM_PROBES
  "game_includes_sdl|mervola_content|SDL.h: No such file"
  "game_includes_bullet|mervola_content|btBulletDynamicsCommon.h: No such file"
  "component_includes_content|mervola_components|content/ui_kit.h: No such file"
  "state_includes_component|mervola_state|spawn/fruitSpawner.h: No such file"
  "engine_includes_state|mervola_engine|state/modes.h: No such file"
  "game_includes_engine|mervola_content")
foreach(entry IN LISTS MERVOLA_SEAM_PROBES)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 probe)
  list(GET fields 1 library)
  list(LENGTH fields count)
  add_library(seam_probe_${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/seams/${probe}.cpp)
  target_link_libraries(seam_probe_${probe} PRIVATE ${library})
  add_test(NAME seams.${probe}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target seam_probe_${probe})
  set_tests_properties(seams.${probe} PROPERTIES LABELS seams RESOURCE_LOCK build)
  if(count GREATER 2)
    list(GET fields 2 reason)
    set_tests_properties(seams.${probe} PROPERTIES PASS_REGULAR_EXPRESSION "${reason}")
  endif()
endforeach()
add_test(NAME seams.library_names COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-seams)
set_tests_properties(seams.library_names PROPERTIES LABELS seams)

# Formatting: every tracked source as .clang-format lays it out.
add_test(NAME style.clang_format COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-format)
set_tests_properties(style.clang_format PROPERTIES LABELS style)
