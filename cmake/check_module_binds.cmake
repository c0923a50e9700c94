# Checks that the game offers every platform call the OpenGL back end's module
# makes: the game starts with the module preloaded and every symbol bound at
# once, then stops at its frame-count check (status 2) before drawing.
# Run: cmake -DGAME=<game> -DMODULE=<game_gpu_gl.so> -P this.
cmake_minimum_required(VERSION 3.20)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LD_BIND_NOW=1 LD_PRELOAD=${MODULE} GAME_FRAMES=none ${GAME}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 2 OR errors MATCHES "symbol lookup error|undefined symbol|cannot be preloaded")
  message(FATAL_ERROR "module binds: status ${result} (2 expected)\n${errors}")
endif()
message(STATUS "module binds: every call it makes is offered by the game")
