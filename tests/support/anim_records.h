#pragma once
// Animated-model records made the way the game makes them: bytes from the
// project's writers, read through the manager.
#include <vector>

#include "anim/am_manager.h"
#include "app/core/file_buffer.h"
#include "app/core/name_hash.h"
#include "tools/lib/anim_writers.h"

namespace anim_records {

template <typename Load>
int ReadBytes(std::vector<uint8_t> bytes, Load load) {
  if (!AM_Manager::IsInitialised()) AM_Manager::Initialise();
  CDataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  const int result = load(stream);
  if (result != 10) CDataStream::Close(stream);
  return result;
}

}  // namespace anim_records

// A hierarchy registered under `name` (one joint) with groups of these names;
// null when the manager refuses it.
inline AM_Hierarchy* LoadTestHierarchy(const char* name, const std::vector<const char*>& groups) {
  HxdSpec spec;
  spec.nameKey = ComputeNameHash(name);
  spec.weightSets.push_back({"All", 0.0f, {}});
  spec.joints = {"Root"};
  spec.rest = {{0.0f, 0.0f, 0.0f}};
  for (const char* g : groups) spec.groups.push_back({g, 0, 0.0f});
  AM_Hierarchy* h = nullptr;
  const int result = anim_records::ReadBytes(
      WriteHxd(spec), [&](CDataStream* s) { return AM_Manager::LoadHierarchy(true, name, &h, s); });
  return result == 0 ? h : nullptr;
}

// A model in use under `path` (found again by that path in any case) with
// socket offsets of these names on joint 0; null when refused.
inline AM_Model* LoadTestModel(const char* path, const std::vector<const char*>& socketNames) {
  MxdSpec spec;
  spec.nameKey = ComputeNameHash(path);
  for (const char* name : socketNames) {
    MxdSocketSpec socket;
    socket.name = name;
    spec.sockets.push_back(socket);
  }
  AM_Model* m = nullptr;
  const int result = anim_records::ReadBytes(
      WriteMxd(spec), [&](CDataStream* s) { return AM_Manager::LoadModel(path, &m, s); });
  return result == 0 ? m : nullptr;
}
