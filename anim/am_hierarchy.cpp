/*
 * Loads a skeleton's animation directory from a stream or a .HXD file, answers lookups in it and
 * counts the users of its key data groups. Load empties the object, then LoadFrom reads the
 * sections in file order, checking counts before allocating; an error from LoadFrom leads back to
 * Release, so a refused file leaves an empty hierarchy. Animations come out of loading without key
 * data, and FindAnimation passes over them until keyData is set. SetAnimationRef pairs AddGroupRef
 * with ReleaseGroup when a holder switches animation, and the last release asks CStreaming to
 * remove the group.
 */
#include "anim/am_hierarchy.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "anim/am_keys.h"
#include "app/core/file_buffer.h"
#include "platform/log.h"
#include "world/streaming/streaming.h"

namespace {

// Counts in a file are checked against the bytes left before anything is
// allocated, so a damaged count is refused instead of exhausting memory.
// A file stream gives no such bound; its counts are capped.
uint32_t BytesLeft(const CDataStream* stream) {
  // With this cap a file stream may claim at most 67,108,864 / 4 = 16,777,216 four-byte items.
  if (stream->IsFile()) return 1u << 26;
  // A position past the size would wrap to a huge unsigned number, so it counts as nothing left.
  return stream->position <= stream->size ? stream->size - stream->position : 0;
}

// Divides the bytes left instead of multiplying the count, which could overflow 32 bits. With 100
// bytes left and 12 bytes each, 8 records pass and 9 are refused.
bool CountFits(const CDataStream* stream, uint32_t count, uint32_t minBytesEach) {
  return minBytesEach == 0 || count <= BytesLeft(stream) / minBytesEach;
}

// Copies raw bytes into the object, so T must be a plain type with the size and byte order used in
// the file.
template <typename T>
bool Read(CDataStream* s, T* out) {
  return ReadExact(s, out, sizeof(T)) != nullptr;
}

// Reads and discards in pieces of up to 32 bytes: 70 bytes take 32, 32 and 6. A stream that ends
// early makes it fail.
bool Skip(CDataStream* s, uint32_t n) {
  uint8_t buf[32];
  while (n) {
    const uint32_t step = n < 32 ? n : 32;
    if (!ReadExact(s, buf, step)) return false;
    n -= step;
  }
  return true;
}

// Also copes with a record whose reading broke off: events start zeroed, so payloads not yet
// reached are null and delete[] ignores them. keyData is not freed here.
void FreeAnimation(AM_Animation& a) {
  for (uint16_t e = 0; a.events && e < a.eventCount; ++e) delete[] a.events[e].payload;
  delete[] a.events;
  delete[] a.ownBuffer;
  a.events = nullptr;
  a.ownBuffer = nullptr;
}

// Reads one animation record; 0, or the code to return.
int ReadAnimation(CDataStream* s, float version, AM_Animation& a) {
  char name[64];
  // The chain stops at the first failed read, and its order is the file's field order, so it must
  // not be rearranged. The name is read only to get past its 64 bytes; lookups go by nameKey.
  bool ok = Read(s, &a.duration) && Read(s, &a.defaultFadeTime) && ReadExact(s, name, 64) &&
            Read(s, &a.nameKey) && Read(s, &a.flags) && Read(s, &a.dataSize) &&
            Read(s, &a.groupIndex) && Read(s, &a.eventCount);
  if (!ok) return 10;
  if (a.eventCount) {
    if (!CountFits(s, a.eventCount, 12)) return 10;
    a.events = new (std::nothrow) AM_AnimEvent[a.eventCount]();
    if (!a.events) return 6;
    for (uint16_t e = 0; e < a.eventCount; ++e) {
      AM_AnimEvent& ev = a.events[e];
      if (!Read(s, &ev.time) || !Read(s, &ev.value) || !Read(s, &ev.kind)) return 10;
      // Only kind 1 has more data behind it in the stream: 40 bytes, of which the first 8 are
      // kept.
      if (ev.kind == 1) {
        ev.payload = new (std::nothrow) uint8_t[8];
        if (!ev.payload) return 6;
        if (!ReadExact(s, ev.payload, 8) || !Skip(s, 32)) return 10;
      }
    }
  }
  // The bytes skipped depend on the version: 4 up to 1.09, 8 above that, 12 above 1.11. A wrong
  // total would shift each later read.
  ok = Read(s, &a.rootTranslationCount) && Read(s, &a.rootLastKey) &&
       Read(s, &a.moverTranslationCount) && Read(s, &a.moverLastKey) && Skip(s, 4) &&
       (version <= 1.09f || Skip(s, 4)) && (version <= 1.11f || Skip(s, 4));
  float offset[3];
  if (!ok || !ReadExact(s, offset, 12)) return 10;
  a.rootOffset = CVector(offset[0], offset[1], offset[2]);
  return 0;
}

int LoadFrom(AM_Hierarchy& h, CDataStream* s) {
  float version = 0.0f;
  // The negated comparison refuses a NaN version too, which a plain > test would let through.
  if (!Read(s, &version) || !(version <= kMaxHierarchyVersion)) return 10;
  if (!Read(s, &h.nameKey) || !Read(s, &h.weightSetCount)) return 10;
  if (!CountFits(s, h.weightSetCount, 40)) return 10;
  if (h.weightSetCount) {
    // The trailing () zeroes the array, so Release can walk it even if reading stops halfway.
    h.weightSets = new (std::nothrow) AM_JointWeightSet[h.weightSetCount]();
    if (!h.weightSets) return 6;
  }
  for (uint32_t i = 0; i < h.weightSetCount; ++i) {
    AM_JointWeightSet& w = h.weightSets[i];
    uint32_t count = 0;
    if (!ReadExact(s, w.name, 32) || !Read(s, &count) || !Read(s, &w.defaultFadeTime)) return 10;
    w.name[31] = '\0';
    // A set may have no weights and then keeps a null pointer; Load fills in set 0 in that case.
    if (count) {
      if (!CountFits(s, count, 4)) return 10;
      w.weights = new (std::nothrow) float[count];
      if (!w.weights) return 6;
      w.weightCount = count;
      if (!ReadExact(s, w.weights, count * 4)) return 10;
    }
  }
  uint32_t joints = 0;
  if (!Read(s, &joints) || joints > kMaxPoseJoints || !CountFits(s, joints, 32)) return 10;
  if (joints) {
    h.jointSockets = new (std::nothrow) AM_Socket[joints];
    if (!h.jointSockets) return 6;
    h.jointCount = joints;
    for (uint32_t j = 0; j < joints; ++j) {
      // One byte longer than the stored name, so a name that uses all 32 bytes is still terminated
      // when hashed.
      char name[33] = {};
      if (!ReadExact(s, name, 32)) return 10;
      h.jointSockets[j] = AM_Socket(ComputeNameHash(name), static_cast<int32_t>(j));
    }
  }
  uint32_t animations = 0;
  if (!Read(s, &animations) || !CountFits(s, animations, 106)) return 10;
  if (animations) {
    h.animations = new (std::nothrow) AM_Animation[animations]();
    if (!h.animations) return 6;
    h.animationCount = animations;
    for (uint32_t i = 0; i < animations; ++i) {
      AM_Animation& a = h.animations[i];
      if (const int r = ReadAnimation(s, version, a)) return r;
      a.ownIndex = static_cast<uint16_t>(i);
      a.keyData = nullptr;
      a.ownBuffer = nullptr;
    }
  }
  uint32_t groups = 0;
  if (!Read(s, &groups) || !CountFits(s, groups, 36)) return 10;
  if (groups) {
    h.groups = new (std::nothrow) AM_AnimGroup[groups]();
    if (!h.groups) return 6;
    // Set before the entries are read, so that a failure inside the loop leaves Release the right
    // bound.
    h.groupCount = groups;
    for (uint32_t g = 0; g < groups; ++g) {
      AM_AnimGroup& gr = h.groups[g];
      if (!ReadExact(s, gr.name, 32) || !Read(s, &gr.dataSize)) return 10;
      gr.name[31] = '\0';
      if (version >= 1.11f && (!Skip(s, 32) || !Read(s, &gr.referenceLength))) return 10;
    }
  }
  // This section has no count of its own; it holds one 12-byte vector for each joint read earlier.
  if (joints) {
    h.restTranslations = new (std::nothrow) CVector[joints]();
    if (!h.restTranslations) return 6;
    if (!ReadExact(s, h.restTranslations, joints * 12)) return 10;
  }
  uint32_t chains = 0;
  if (!Read(s, &chains) || !CountFits(s, chains, 48)) return 10;
  if (chains) {
    h.chains = new (std::nothrow) AM_IKChainRecord[chains];
    if (!h.chains) return 6;
    for (uint32_t c = 0; c < chains; ++c) h.chains[c] = AM_IKChainRecord{{}, 0, 0, 0.0f, 1.0f};
    h.chainCount = chains;
    if (!ReadExact(s, h.chains, chains * 48)) return 10;
    for (uint32_t c = 0; c < chains; ++c) h.chains[c].name[31] = '\0';
  }
  if (!Read(s, &h.totalGroupSize)) return 10;
  return 0;
}

}  // namespace

void AM_Hierarchy::Reset() { Release(); }

// Frees what the object owns and puts it back in its empty state, so calling it twice is harmless.
// Nested buffers go before the arrays that hold their pointers.
void AM_Hierarchy::Release() {
  for (uint32_t i = 0; animations && i < animationCount; ++i) FreeAnimation(animations[i]);
  delete[] animations;
  for (uint32_t i = 0; weightSets && i < weightSetCount; ++i) delete[] weightSets[i].weights;
  delete[] weightSets;
  delete[] jointSockets;
  for (uint32_t i = 0; groups && i < groupCount; ++i) delete[] groups[i].dataBuffer;
  delete[] groups;
  delete[] restTranslations;
  delete[] chains;
  animations = nullptr;
  weightSets = nullptr;
  jointSockets = nullptr;
  groups = nullptr;
  restTranslations = nullptr;
  chains = nullptr;
  animationCount = weightSetCount = stateFlags = refCount = 0;
  nameKey = 0;
  path[0] = '\0';
  jointCount = totalGroupSize = groupCount = chainCount = 0;
}

int AM_Hierarchy::Load(const char* resourceName, CDataStream* stream) {
  CFileBuffer file;
  CDataStream* own = nullptr;
  if (!stream) {
    char fileName[80];
    std::snprintf(fileName, sizeof fileName, "%s.HXD", resourceName ? resourceName : "");
    if (!file.LoadFile(fileName)) return 38;
    CDataBlock block{file.data, file.size};
    own = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
    if (!own) return 38;
    stream = own;
  }
  // Comes after the file is opened, so a missing file returns 38 with the previous contents
  // intact. It also clears stateFlags and refCount, so values set before Load are lost.
  Release();
  std::snprintf(path, sizeof path, "%s", resourceName ? resourceName : "");
  const int result = LoadFrom(*this, stream);
  if (own) CDataStream::Close(own);
  if (result != 0) {
    plat::Log("AM_Hierarchy::Load: %s is not a readable hierarchy file (code %d); refused", path,
              result);
    Release();
    return result;
  }
  // A file without groups gets one named "default", sized by the file's total, so that a
  // groupIndex of 0 is valid.
  if (groupCount == 0) {
    groups = new (std::nothrow) AM_AnimGroup[1]();
    if (!groups) return 6;
    groupCount = 1;
    std::snprintf(groups[0].name, sizeof groups[0].name, "default");
    groups[0].dataSize = totalGroupSize;
  }
  // A first set without stored weights becomes full weight, 1.0, on each joint.
  if (weightSetCount && !weightSets[0].weights && jointCount) {
    weightSets[0].weights = new (std::nothrow) float[jointCount];
    if (!weightSets[0].weights) return 6;
    for (uint32_t j = 0; j < jointCount; ++j) weightSets[0].weights[j] = 1.0f;
    weightSets[0].weightCount = jointCount;
  }
  return 0;
}

// A nonzero key wins and name is then ignored; key 0 means hash the name. On failure indexOut is
// left untouched, unlike in FindAnimGroup, which sets it to -1.
AM_Animation* AM_Hierarchy::FindAnimation(HashID key, const char* name, int32_t* indexOut) const {
  if (key == 0) {
    if (!name) return nullptr;
    key = ComputeNameHash(name);
  }
  for (uint32_t i = 0; i < animationCount; ++i) {
    if (animations[i].nameKey == key && animations[i].keyData) {
      if (indexOut) *indexOut = static_cast<int32_t>(i);
      return &animations[i];
    }
  }
  return nullptr;
}

// Compares names without regard to case.
AM_AnimGroup* AM_Hierarchy::FindAnimGroup(const char* name, int32_t* indexOut) const {
  if (indexOut) *indexOut = -1;
  if (!name) return nullptr;
  for (uint32_t i = 0; i < groupCount; ++i) {
    if (strcasecmp(groups[i].name, name) == 0) {
      if (indexOut) *indexOut = static_cast<int32_t>(i);
      return &groups[i];
    }
  }
  return nullptr;
}

int AM_Hierarchy::AddGroupRef(uint32_t index) {
  if (index >= groupCount) return 2;
  ++groups[index].refCount;
  return 0;
}

// Drops one reference. At zero the group is handed to CStreaming for removal unless it is flagged
// as kept or keepResident is set. Releasing a group whose count is already 0 returns 30, except
// for a kept one, which returns 0.
int AM_Hierarchy::ReleaseGroup(uint32_t index, bool keepResident) {
  if (index >= groupCount) return 2;
  AM_AnimGroup& g = groups[index];
  if (g.refCount == 0) {
    if (!(g.flags & kGroupKept)) return 30;
  } else {
    --g.refCount;
  }
  if (g.refCount == 0 && !(g.flags & kGroupKept) && !keepResident) {
    const int32_t id = CStreaming::FindAnimGroupByName(g.name);
    if (id >= 0) CStreaming::RemoveAnimGroup(id);
  }
  return 0;
}

// A timer already running gives up one reference before it is replaced. The value is stored in
// milliseconds: 5 seconds becomes 5000.
void AM_Hierarchy::SetGroupReleaseTime(uint32_t index, int32_t seconds) {
  if (index >= groupCount) return;
  if (groups[index].releaseTimer != 0) ReleaseGroup(index, false);
  groups[index].releaseTimer = static_cast<uint32_t>(seconds) * 1000u;
}

// Drops the key data but keeps the directory entries, so the animations can be given data again. A
// kept group is left alone and still returns 0.
int AM_Hierarchy::UnloadGroup(uint32_t index) {
  if (index >= groupCount) return 2;
  AM_AnimGroup& g = groups[index];
  if (g.flags & kGroupKept) return 0;
  g.flags &= static_cast<uint16_t>(~kGroupResident);
  g.dataPresent = 0;
  const bool hadBuffer = g.dataBuffer != nullptr;
  delete[] g.dataBuffer;
  g.dataBuffer = nullptr;
  for (uint32_t i = 0; i < animationCount; ++i) {
    AM_Animation& a = animations[i];
    if (a.groupIndex != index) continue;
    // If the group had one buffer for its data, the animations' pointers are only cleared;
    // otherwise each animation's own buffer is deleted.
    if (!hadBuffer) delete[] a.ownBuffer;
    a.ownBuffer = nullptr;
    a.keyData = nullptr;
  }
  return 0;
}

// A null animation gives joint 1, as does one without the flag.
int32_t RootJointIndex(const AM_Animation* animation) {
  return animation && (animation->flags & kAnimRootIsJoint2) ? 2 : 1;
}

void SetAnimationRef(AM_Animation** holder, AM_Animation* animation) {
  if (!holder) return;
  // The new reference is taken before the old one is released. Setting the same animation again
  // would otherwise take a count of 1 to 0 and have its group removed.
  if (animation && animation->hierarchy && animation->groupIndex < animation->hierarchy->groupCount)
    animation->hierarchy->AddGroupRef(animation->groupIndex);
  AM_Animation* old = *holder;
  if (old && old->hierarchy) old->hierarchy->ReleaseGroup(old->groupIndex, false);
  *holder = animation;
}
