# Lua 5.1 for the script host (linked to the script library only), and the
# compiled test and demo scripts: every tools/scripts/*.lua compiled by
# luac5.1 into <build>/compiled_scripts/<name>.lur at build time.
find_path(LUA51_INCLUDE_DIR lua.h PATH_SUFFIXES lua5.1 REQUIRED)
find_library(LUA51_LIBRARY NAMES lua5.1 lua51 REQUIRED)
find_program(LUAC51 NAMES luac5.1 REQUIRED)

if(TARGET script)
  target_include_directories(script SYSTEM PUBLIC ${LUA51_INCLUDE_DIR})
  target_link_libraries(script PUBLIC ${LUA51_LIBRARY})
endif()

set(GAME_COMPILED_SCRIPTS_DIR ${CMAKE_BINARY_DIR}/compiled_scripts)
file(GLOB game_script_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/scripts/*.lua)
set(game_compiled_scripts "")
foreach(src IN LISTS game_script_sources)
  get_filename_component(name ${src} NAME_WE)
  set(out ${GAME_COMPILED_SCRIPTS_DIR}/${name}.lur)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_COMPILED_SCRIPTS_DIR}
                     COMMAND ${LUAC51} -o ${out} ${src}
                     DEPENDS ${src}
                     COMMENT "Compiling script ${name}.lua")
  list(APPEND game_compiled_scripts ${out})
endforeach()
add_custom_target(compiled_scripts ALL DEPENDS ${game_compiled_scripts})
