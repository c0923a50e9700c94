# TinyXML through the system's library, linked to the render layer only (the
# area light files' reader, render/gsa_scene_file.h). Without it the reader
# refuses every file with a log line.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GAME_TINYXML QUIET IMPORTED_TARGET tinyxml)
endif()
if(GAME_TINYXML_FOUND AND TARGET render)
  target_compile_definitions(render PRIVATE GAME_TINYXML=1)
  target_link_libraries(render PUBLIC PkgConfig::GAME_TINYXML)
else()
  message(STATUS "TinyXML not found: area light files are refused")
endif()
