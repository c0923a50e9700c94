/*
 * Saves engine objects through a stream into a buffer the engine allocates, copies the bytes into
 * a vector and then frees that buffer.
 */
#include "tools/lib/scene_bytes.h"

#include "engine/core/ni_stream.h"

std::vector<uint8_t> SceneFileBytes(NiStream& stream) {
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
  if (stream.SaveToBuffer(buffer, size)) bytes.assign(buffer, buffer + size);
  NiMemFree(buffer);
  return bytes;
}

std::vector<uint8_t> SceneFileBytes(std::initializer_list<NiObject*> tops) {
  NiStream stream;
  for (NiObject* top : tops) stream.InsertObject(top);
  return SceneFileBytes(stream);
}
