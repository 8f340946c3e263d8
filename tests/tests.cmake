# Whole-program checks outside the unit run.

# 200 bot games in one process (built with the asan preset for leak and memory checks):
#   make soak
add_test(NAME soak.bot_games
         COMMAND mervola_tests --gtest_also_run_disabled_tests --gtest_filter=*Soak*)
set_tests_properties(soak.bot_games PROPERTIES LABELS soak TIMEOUT 1800)

# The real window under a virtual display: a scripted drag over Classic mode, screenshot checked.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME windowed.smoke
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24"
                   $<TARGET_FILE:mervola_tests> --gtest_also_run_disabled_tests --gtest_filter=*Windowed*:GlRenderer*:SdlWindow*)
  set_tests_properties(windowed.smoke PROPERTIES LABELS windowed TIMEOUT 300)
endif()
