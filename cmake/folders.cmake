# Every source folder is one static library, named after its path
# (world/models -> world_models). It links the folders of its own layer and
# of the layers below (cmake/layers.cmake), never a layer above. `gamelib`
# stands for all of them, for the executables, tests and tools.
include(${CMAKE_SOURCE_DIR}/cmake/layers.cmake)

# Files that hold a program entry or replace global operators: kept out of
# the libraries and linked only into the game executable.
set(GAME_ENTRY_FILES app/main.cpp app/core/global_new.cpp)
# The engine sample program's entry, kept out of its folder's library too.
set(GAME_SAMPLE_ENTRY_FILE engine/app/sample/main.cpp)

# The OpenGL/SDL2 back end: every file of platform/gpu_gl but its loader goes
# into the module a run loads when it asks for a window or OpenGL
# (cmake/gpu_gl.cmake); the folder's library keeps the loader alone.
file(GLOB GAME_GPU_GL_BACK_END_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/gpu_gl/*.cpp)
list(REMOVE_ITEM GAME_GPU_GL_BACK_END_SRCS ${CMAKE_SOURCE_DIR}/platform/gpu_gl/back_end_loader.cpp)

set(GAME_FOLDERS "")
set(GAME_TEST_CONTROL_SRCS "")
set(below "")
foreach(layer IN LISTS GAME_LAYERS)
  set(layer_libs "")
  foreach(folder IN LISTS GAME_LAYER_${layer})
    string(REPLACE "/" "_" lib ${folder})
    list(APPEND layer_libs ${lib})
  endforeach()
  foreach(folder IN LISTS GAME_LAYER_${layer})
    string(REPLACE "/" "_" lib ${folder})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    foreach(entry IN LISTS GAME_ENTRY_FILES GAME_SAMPLE_ENTRY_FILE)
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${entry})
    endforeach()
    if(srcs)
      list(REMOVE_ITEM srcs ${GAME_GPU_GL_BACK_END_SRCS})
    endif()
    file(GLOB controls CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_test_control.cpp)
    if(controls)
      list(REMOVE_ITEM srcs ${controls})
      list(APPEND GAME_TEST_CONTROL_SRCS ${controls})
    endif()
    if(srcs)
      add_library(${lib} STATIC ${srcs})
      # Folders of one layer may call each other: repeat the group on the
      # link line until every call between them resolves.
      set_property(TARGET ${lib} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
      set(scope PUBLIC)
    else()
      add_library(${lib} INTERFACE)
      set(scope INTERFACE)
    endif()
    set(peers ${layer_libs})
    list(REMOVE_ITEM peers ${lib})
    target_include_directories(${lib} ${scope} ${CMAKE_SOURCE_DIR})
    target_link_libraries(${lib} ${scope} ${below} ${peers} Threads::Threads)
    if(GAME_TSAN AND srcs)
      target_compile_options(${lib} PRIVATE -fsanitize=thread)
    endif()
    list(APPEND GAME_FOLDERS ${folder})
  endforeach()
  list(APPEND below ${layer_libs})
endforeach()

# The list of every service member the shell's report asks about, written
# from the service headers whenever one changes.
set(GAME_SERVICE_MEMBERS ${CMAKE_BINARY_DIR}/generated/service_members.inc)
file(GLOB game_service_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/services/*_service.h)
add_custom_command(OUTPUT ${GAME_SERVICE_MEMBERS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                   COMMAND bash ${CMAKE_SOURCE_DIR}/tools/service_members.sh ${CMAKE_SOURCE_DIR} ${GAME_SERVICE_MEMBERS}
                   DEPENDS ${game_service_headers} ${CMAKE_SOURCE_DIR}/tools/service_members.sh
                   COMMENT "Listing the service members")
target_sources(app PRIVATE ${GAME_SERVICE_MEMBERS})
target_include_directories(app PRIVATE ${CMAKE_BINARY_DIR}/generated)

add_library(gamelib INTERFACE)
target_link_libraries(gamelib INTERFACE ${below})

# Test controls (`*_test_control.cpp` beside a stand-in or the code it
# steers): canned answers and records that only tests set and read. Kept out
# of the folder libraries, so the game never carries them; only tests link
# this.
add_library(test_controls STATIC ${GAME_TEST_CONTROL_SRCS})
target_link_libraries(test_controls PUBLIC gamelib)
if(GAME_TSAN)
  target_compile_options(test_controls PRIVATE -fsanitize=thread)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/lua.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/openal.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/gpu_gl.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/jpeg.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/tinyxml.cmake)

# The layer table holds: every include runs down the layers.
enable_testing()
add_test(NAME layer_check
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
# The seams stay services: no hook table comes back, every service member no
# provider answers is listed, and one file registers them.
add_test(NAME service_check COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_services.sh ${CMAKE_SOURCE_DIR})
# The layers hold at link time too: no folder library needs a symbol that
# only a higher layer defines, and no two folders of a layer need each other
# (beyond the edges cmake/link_edges_left.txt still lists).
add_test(NAME link_layer_check
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/check_link_layers.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})

# Format writers shared by tests, benchmarks and the demo-data builder.
file(GLOB tool_lib_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/*.cpp)
add_library(toollib STATIC ${tool_lib_srcs} ${CMAKE_SOURCE_DIR}/tools/lib/empty.cpp)
target_link_libraries(toollib PUBLIC gamelib)
add_dependencies(toollib compiled_scripts)
target_compile_definitions(toollib PRIVATE GAME_COMPILED_SCRIPTS_DIR="${GAME_COMPILED_SCRIPTS_DIR}")

# The game.
set(game_entry_srcs "")
foreach(entry IN LISTS GAME_ENTRY_FILES)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${entry})
    list(APPEND game_entry_srcs ${CMAKE_SOURCE_DIR}/${entry})
  endif()
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_executable(game ${game_entry_srcs})
  target_link_libraries(game PRIVATE gamelib)
  # The back-end module is built with the game, and the game offers it the
  # platform calls the module makes (cmake/game_exports.list).
  add_dependencies(game game_gpu_gl)
  target_link_options(game PRIVATE -Wl,--dynamic-list=${CMAKE_SOURCE_DIR}/cmake/game_exports.list)
  set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/game_exports.list)
endif()

# The engine's sample program: the engine layer alone, with the OpenGL back
# end's module offered the same platform calls as the game.
if(EXISTS ${CMAKE_SOURCE_DIR}/${GAME_SAMPLE_ENTRY_FILE})
  add_executable(engine_sample ${CMAKE_SOURCE_DIR}/${GAME_SAMPLE_ENTRY_FILE})
  # The module calls platform functions the sample itself never does: the
  # whole platform library goes in, so the module finds every one.
  target_link_libraries(engine_sample PRIVATE -Wl,--whole-archive $<TARGET_FILE:platform>
                                              -Wl,--no-whole-archive engine_app_sample)
  add_dependencies(engine_sample platform)
  add_dependencies(engine_sample game_gpu_gl)
  target_link_options(engine_sample PRIVATE
                      -Wl,--dynamic-list=${CMAKE_SOURCE_DIR}/cmake/game_exports.list)
endif()

# Command-line tools: every tools/*.cpp is one program.
file(GLOB tool_mains CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.cpp)
foreach(src IN LISTS tool_mains)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE toollib gamelib)
endforeach()

# The test folders whose programs reach the graphics entry points
# (platform/gpu_gl/back_end_loader.cpp is linked into them): they link the
# OpenGL back end in. A program outside this list that reaches them would try
# the module, which only the game can load, and log that it is not loaded.
set(GAME_GL_TEST_DIRS acttree ai ai/navigation anim app app/core app/core/global_new audio audio/speech audio/streams camera engine/animation engine/app engine/app/ui engine/d3d10 engine/dx9
    engine/dx9/effect engine/entity engine/material frontend frontend/screens fx gameplay hud minigames peds platform/gpu platform/gpu_gl render
    render/objects script story tools vehicles weapons world/collision world/entities world/loading world/models
    world/queries world/region world/streaming)

# Tests: one executable per folder under tests/; `game_tests` builds them all
# (and nothing else: CI's sanitizer stage builds only what it runs).
enable_testing()
add_custom_target(game_tests)
file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
set(test_dirs "")
foreach(src IN LISTS test_srcs)
  get_filename_component(dir ${src} DIRECTORY)
  list(APPEND test_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES test_dirs)
foreach(dir IN LISTS test_dirs)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs})
  # Test programs that reach the graphics entry points draw through their own
  # copy of the OpenGL back end, never the module; the rest leave it out (its
  # shader compilers add a second and 15 MB to each link).
  list(FIND GAME_GL_TEST_DIRS "${rel}" gl_test)
  if(NOT gl_test EQUAL -1)
    target_link_libraries(${name} PRIVATE gpu_gl_back_end)
  endif()
  target_link_libraries(${name} PRIVATE test_controls toollib gamelib GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE GAME_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(game_tests ${name})
  # gcc reads gtest's one-line assertions under an unbraced if as a dangling else.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-else>)
  if(GAME_TSAN)
    target_compile_options(${name} PRIVATE -fsanitize=thread)
  endif()
  # One entry per program, its tests shuffled from a fixed seed: a process
  # per test cost a third of a second each under the sanitizers, more than
  # most tests take. `build/test_x --gtest_filter=Case.Name` runs one alone.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_shuffle --gtest_random_seed=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
  # The shell's tests replay the demo's tour to each phase they picture, and
  # the tour keeps growing: under the sanitizers they pass 1,200 s.
  if(name STREQUAL "test_app")
    set_tests_properties(${name} PROPERTIES TIMEOUT 3000)
  endif()
endforeach()

# Every test program reaching the graphics entry points links the back end.
set(test_programs "")
foreach(dir IN LISTS test_dirs)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  list(APPEND test_programs $<TARGET_FILE:${name}>)
endforeach()
add_test(NAME gl_tests_link_the_back_end
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DPROGRAMS=${test_programs}"
                 -P ${CMAKE_SOURCE_DIR}/cmake/check_gl_tests.cmake)

# The SDL window system's tests push SDL's own events.
if(GAME_GPU_GL AND TARGET test_platform_gpu_gl)
  target_link_libraries(test_platform_gpu_gl PRIVATE PkgConfig::GPU_GL)
  target_compile_definitions(test_platform_gpu_gl PRIVATE GAME_TEST_SDL=1)
endif()

# The golden-image tests read their pictures back with libpng.
foreach(golden_tests IN ITEMS test_render test_app test_engine_app test_weapons test_minigames)
  if(GPU_PNG_FOUND AND TARGET ${golden_tests})
    target_link_libraries(${golden_tests} PRIVATE PkgConfig::GPU_PNG)
    target_compile_definitions(${golden_tests} PRIVATE GAME_TEST_PNG=1)
  endif()
endforeach()

# Benchmarks: built by default, never run by the tests.
file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
if(bench_srcs)
  add_executable(game_bench ${bench_srcs})
  target_link_libraries(game_bench PRIVATE gpu_gl_back_end toollib gamelib benchmark::benchmark
                                           benchmark::benchmark_main)
  # Bullet is a reference peer of the collision benchmarks only; the game
  # never links it. Without it those comparisons are left out.
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(BULLET QUIET IMPORTED_TARGET bullet)
  endif()
  if(BULLET_FOUND)
    target_link_libraries(game_bench PRIVATE PkgConfig::BULLET)
    target_compile_definitions(game_bench PRIVATE GAME_BENCH_BULLET=1)
  else()
    message(STATUS "Bullet not found: collision benchmarks run without their Bullet peers")
  endif()
  # libpng is the image readers' peer.
  if(GPU_PNG_FOUND)
    target_link_libraries(game_bench PRIVATE PkgConfig::GPU_PNG)
    target_compile_definitions(game_bench PRIVATE GAME_BENCH_PNG=1)
  endif()
  # Straight GL calls are the OpenGL graphics back end's peer.
  if(GAME_GPU_GL)
    target_link_libraries(game_bench PRIVATE PkgConfig::GPU_GL)
    target_compile_definitions(game_bench PRIVATE GAME_BENCH_GL=1)
  endif()
endif()
