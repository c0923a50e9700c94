# The OpenGL graphics back end (platform/gpu_gl): EGL and OpenGL through
# libglvnd, glslang's HLSL front end and SPIRV-Cross. Without them the folder
# builds empty answers and the recording back end stays the only one.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GPU_GL QUIET IMPORTED_TARGET egl opengl spirv-cross-c-shared)
endif()
find_package(glslang CONFIG QUIET)
if(TARGET platform_gpu_gl AND GPU_GL_FOUND AND TARGET glslang::glslang AND TARGET glslang::SPIRV)
  target_compile_definitions(platform_gpu_gl PRIVATE GAME_GPU_GL=1 ENABLE_HLSL=1)
  target_link_libraries(platform_gpu_gl PRIVATE PkgConfig::GPU_GL glslang::glslang glslang::SPIRV
                        glslang::glslang-default-resource-limits)
  if(TARGET glslang::HLSL)
    target_link_libraries(platform_gpu_gl PRIVATE glslang::HLSL)
  endif()
  set(GAME_GPU_GL ON)
else()
  message(STATUS "EGL, OpenGL, glslang or SPIRV-Cross not found: no OpenGL graphics back end")
  set(GAME_GPU_GL OFF)
endif()

# Screenshots as PNG (libpng); without it they are refused with a log line.
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GPU_PNG QUIET IMPORTED_TARGET libpng)
endif()
if(TARGET platform_gpu_gl AND GPU_PNG_FOUND)
  target_compile_definitions(platform_gpu_gl PRIVATE GAME_GPU_PNG=1)
  target_link_libraries(platform_gpu_gl PRIVATE PkgConfig::GPU_PNG)
endif()
