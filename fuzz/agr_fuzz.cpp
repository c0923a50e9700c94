// Animation-group key data over arbitrary bytes: the first byte picks the
// animation's flags and translation counts, the rest is read as one
// key-data block of a four-joint hierarchy and sampled at several times.
#include <cstdint>
#include <vector>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "app/core/file_buffer.h"
#include "platform/log.h"

// Hand-builds a one-animation, four-joint hierarchy, parses the input into that animation's key
// data, and samples the result only if the reader returns a block. Sampling covers a whole pose,
// one joint and per-joint key look-ups at five times. The hierarchy and key memory are locals, so
// the pointers to them are dropped before the block ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    AM_Manager::Initialise();
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  static const uint32_t kFlags[8] = {0, 0x1, 0x2, 0x3, 0x8, 0x48, 0x4, 0x348};
  AM_Hierarchy h;
  h.jointCount = 4;
  h.jointSockets = new AM_Socket[4]{{1, 0}, {2, 1}, {3, 2}, {4, 3}};
  h.restTranslations = new CVector[4]();
  h.animations = new AM_Animation[1]();
  h.animationCount = 1;
  AM_Animation& a = h.animations[0];
  a.hierarchy = &h;
  a.ownIndex = 0;
  a.duration = 1.5f;
  a.flags = kFlags[data[0] & 7];
  // A first byte of 0xAD gives flag entry 5 (0x48), root count 21 & 3 = 1 and mover count 5.
  a.rootTranslationCount = static_cast<uint16_t>((data[0] >> 3) & 3);
  a.moverTranslationCount = static_cast<uint16_t>(data[0] >> 5);
  a.rootLastKey = 5;
  a.moverLastKey = 7;
  std::vector<uint8_t> bytes(data + 1, data + size);
  CDataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  // Rounds size + 8 down to a multiple of four, so 6 bytes give 12. The uint32_t vector keeps the
  // memory four-byte aligned and one word larger than the stated room.
  const uint32_t room = static_cast<uint32_t>(size + 8) & ~3u;
  std::vector<uint32_t> memory(room / 4 + 1);
  a.keyData = ReadKeyData(stream, a, reinterpret_cast<uint8_t*>(memory.data()), room);
  CDataStream::Close(stream);
  if (a.keyData) {
    AM_Model model;
    model.hierarchy = &h;
    AM_PoseBuffer pose;
    for (float t : {0.0f, 0.3f, 0.75f, 1.5f, 9.0f}) {
      AM_Manager::SampleAnimation(pose, &a, t, &model);
      CVector tr;
      float q[4];
      AM_Manager::SampleJoint(&a, t, 3, &model, &tr, q);
      for (int32_t j = 0; j < 4; ++j) {
        // Dividing by the 1.5 duration gives 0, 0.2, 0.5, 1 and 6, so the last look-up lies well
        // past the end.
        FindKeyIndex(&a, j, t / 1.5f);
        GetJointTranslationAtKey(&h, 0, j, &tr, -1);
        GetJointTranslationAtKey(&h, 0, j, &tr, 1);
      }
    }
    float now, start, limit;
    ComputeTurnTime(&a, 30.0f, 0.2f, -1.0f, &now, &start, &limit);
    model.hierarchy = nullptr;
    a.keyData = nullptr;
  }
  plat::ClearLog();
  return 0;
}
