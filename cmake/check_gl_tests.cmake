# Checks that every test program that reaches the graphics entry points (the
# back end's loader is linked into it) has the OpenGL back end linked in too:
# a folder missing from GAME_GL_TEST_DIRS fails here, not as a quiet fall-back
# to the recording device. Run: cmake -DNM=<nm> -DPROGRAMS=<a;b;...> -P this.
cmake_minimum_required(VERSION 3.20)
set(bad "")
foreach(program IN LISTS PROGRAMS)
  # Only the two symbols reach CMake: its string search over a whole symbol
  # table took minutes across the sanitized programs. Unsorted (-p): sorting
  # a sanitized program's table was most of nm's own time.
  execute_process(COMMAND ${NM} -p --defined-only ${program}
                  COMMAND grep -E " T (_ZN4plat3gpu14GlBackEndInUseEv|GameGlBackEnd)$"
                  OUTPUT_VARIABLE found RESULTS_VARIABLE results)
  list(GET results 0 result)
  if(NOT result EQUAL 0)
    list(APPEND bad "${program}: nm failed")
    continue()
  endif()
  set(symbols "${found}\n")
  string(FIND "${symbols}" " T _ZN4plat3gpu14GlBackEndInUseEv\n" loader)
  string(FIND "${symbols}" " T GameGlBackEnd\n" back_end)
  if(NOT loader EQUAL -1 AND back_end EQUAL -1)
    get_filename_component(name ${program} NAME)
    list(APPEND bad "${name} reaches the graphics entry points without the OpenGL back end "
                    "(add its folder to GAME_GL_TEST_DIRS in cmake/folders.cmake)")
  endif()
endforeach()
if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "gl tests: every test program reaching the graphics entry points links the back end")
