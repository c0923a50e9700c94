# JPEG through the system's libjpeg, linked to the platform layer only (its
# codec, platform/jpeg_codec.h). Without it the codec refuses with a log line.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GAME_LIBJPEG QUIET IMPORTED_TARGET libjpeg)
endif()
if(GAME_LIBJPEG_FOUND AND TARGET platform)
  target_compile_definitions(platform PRIVATE GAME_JPEG=1)
  target_link_libraries(platform PUBLIC PkgConfig::GAME_LIBJPEG)
else()
  message(STATUS "libjpeg not found: JPEG images are refused")
endif()
