# The OpenGL graphics back end (platform/gpu_gl): EGL and OpenGL through
# libglvnd, SDL2 for its window, glslang's HLSL front end and SPIRV-Cross.
# Without them the folder builds empty answers and the recording back end
# stays the only one.
#
# Its files form `gpu_gl_back_end`: the module game_gpu_gl.so beside the game
# (loaded by platform/gpu_gl/back_end_loader.cpp when a run first asks for a
# window or OpenGL, so a headless run maps none of these libraries), and
# linked straight into the tests and benchmarks.
add_library(gpu_gl_back_end OBJECT ${GAME_GPU_GL_BACK_END_SRCS})
set_target_properties(gpu_gl_back_end PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(gpu_gl_back_end PUBLIC ${CMAKE_SOURCE_DIR})
if(GAME_TSAN)
  target_compile_options(gpu_gl_back_end PRIVATE -fsanitize=thread)
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GPU_GL QUIET IMPORTED_TARGET egl opengl sdl2 spirv-cross-c-shared)
endif()
find_package(glslang CONFIG QUIET)
if(GPU_GL_FOUND AND TARGET glslang::glslang AND TARGET glslang::SPIRV)
  target_compile_definitions(gpu_gl_back_end PRIVATE GAME_GPU_GL=1 ENABLE_HLSL=1)
  target_link_libraries(gpu_gl_back_end PUBLIC PkgConfig::GPU_GL glslang::glslang glslang::SPIRV
                        glslang::glslang-default-resource-limits)
  if(TARGET glslang::HLSL)
    target_link_libraries(gpu_gl_back_end PUBLIC glslang::HLSL)
  endif()
  # glslang is built without run-time type information, which the
  # undefined-behaviour sanitizer's vptr check needs for every class it sees.
  if(GAME_SANITIZE OR GAME_FUZZ)
    target_compile_options(gpu_gl_back_end PRIVATE -fno-sanitize=vptr)
  endif()
  set(GAME_GPU_GL ON)
else()
  message(STATUS "EGL, OpenGL, SDL2, glslang or SPIRV-Cross not found: no OpenGL graphics back end")
  set(GAME_GPU_GL OFF)
endif()

# Screenshots as PNG (libpng); without it they are refused with a log line.
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GPU_PNG QUIET IMPORTED_TARGET libpng)
endif()
if(GPU_PNG_FOUND)
  target_compile_definitions(gpu_gl_back_end PRIVATE GAME_GPU_PNG=1)
  target_link_libraries(gpu_gl_back_end PUBLIC PkgConfig::GPU_PNG)
endif()

# The module: the back end's objects, its libraries, and calls into the
# platform left for the game to resolve when it loads the module.
add_library(game_gpu_gl MODULE)
target_link_libraries(game_gpu_gl PRIVATE gpu_gl_back_end)
set_target_properties(game_gpu_gl PROPERTIES PREFIX "" OUTPUT_NAME game_gpu_gl
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(TARGET platform_gpu_gl)
  target_link_libraries(platform_gpu_gl PUBLIC ${CMAKE_DL_LIBS})
endif()

# The game offers every platform call the module makes (cmake/game_exports.list).
# Not under the sanitizers, which want their runtime loaded first.
if(NOT GAME_SANITIZE AND NOT GAME_FUZZ AND NOT GAME_TSAN)
  add_test(NAME gpu_gl_module_binds
           COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> -DMODULE=$<TARGET_FILE:game_gpu_gl>
                   -P ${CMAKE_SOURCE_DIR}/cmake/check_module_binds.cmake)
endif()
