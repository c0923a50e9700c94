# OpenAL Soft for the sound engine's device and loopback outputs: only its
# headers at build time. platform/sound_openal.cpp opens the library itself
# (dlopen) when an output is first asked for, so silent runs never map it.
find_path(OPENAL_INCLUDE_DIR AL/al.h REQUIRED)
if(TARGET platform)
  target_include_directories(platform SYSTEM PUBLIC ${OPENAL_INCLUDE_DIR})
  target_link_libraries(platform PUBLIC ${CMAKE_DL_LIBS})
endif()
