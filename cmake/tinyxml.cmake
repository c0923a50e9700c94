# TinyXML through the system's library, linked to the render layer (the
# area light files' reader, render/gsa_scene_file.h) and to the entity
# library (its XML cursor, engine/entity/ni_xml_cursor.h). Without it both
# refuse every file with a log line.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GAME_TINYXML QUIET IMPORTED_TARGET tinyxml)
endif()
if(GAME_TINYXML_FOUND)
  foreach(xml_user IN ITEMS render engine_entity)
    if(TARGET ${xml_user})
      target_compile_definitions(${xml_user} PRIVATE GAME_TINYXML=1)
      target_link_libraries(${xml_user} PUBLIC PkgConfig::GAME_TINYXML)
    endif()
  endforeach()
else()
  message(STATUS "TinyXML not found: area light and GSA scene files are refused")
endif()
