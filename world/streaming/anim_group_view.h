#pragma once
// What streaming and the model records read of an animation package's group:
// its name, reference count and loaded byte. The animation service answers
// (every package reads as having no groups while no one does).
#include <cstdint>

// Group names are at most this long, NUL included.
constexpr int32_t kAnimGroupNameSize = 32;

struct AnimGroupView {
  const char* name = nullptr;
  uint16_t* refCount = nullptr;
  uint8_t* loaded = nullptr;
};
