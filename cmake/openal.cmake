# OpenAL Soft for the sound engine's device and loopback outputs (linked to
# the platform library only).
find_path(OPENAL_INCLUDE_DIR AL/al.h REQUIRED)
find_library(OPENAL_LIBRARY NAMES openal REQUIRED)
if(TARGET platform)
  target_include_directories(platform SYSTEM PUBLIC ${OPENAL_INCLUDE_DIR})
  target_link_libraries(platform PUBLIC ${OPENAL_LIBRARY})
endif()
