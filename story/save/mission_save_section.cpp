// The mission manager's save section: every mission's status, guarded by
// the hash of the mission table's names. Defined beside the save block, which
// owns the hash and the checks.
#include <cstring>

#include "story/missions/mission_mgr.h"
#include "story/save/save_block.h"

namespace {
constexpr size_t kRecordsAt = 16;
constexpr size_t kRecordSize = 6;
// With 510 records this is 16 + 6 * 510 = 3076, and the 32 reserved words from there end the
// section at byte 3204.
constexpr size_t kMissionReservedAt = kRecordsAt + kRecordSize * kSaveMissionCapacity;
// Bits 1 to 6 travel; available and bit 7 do not.
constexpr uint8_t kSavedStatusBits = 0x7E;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
}  // namespace

void CMissionMgr::WriteSaveData(uint8_t* section) {
  PutU32(section, 1);
  PutU32(section + 4, 3204);
  PutU32(section + 8, kSaveMissionCapacity);
  std::memset(section + kRecordsAt, 0, kRecordSize * kSaveMissionCapacity);
  for (int32_t i = 0; i < GetNumMissions(); ++i) {
    // A debug mission's record stays zero but keeps its place, because records are found by
    // mission index alone.
    if (IsDebugMission(i)) continue;
    const CMissionStatus& st = *GetMissionStatus(i);
    uint8_t* r = section + kRecordsAt + kRecordSize * static_cast<size_t>(i);
    r[0] = static_cast<uint8_t>(st.attempts);
    r[1] = static_cast<uint8_t>(st.attempts >> 8);
    r[2] = static_cast<uint8_t>(st.passes);
    r[3] = static_cast<uint8_t>(st.passes >> 8);
    r[4] = st.flags & kSavedStatusBits;
  }
  PutU32(section + 12, ComputeMissionNameHash());
}

void CMissionMgr::ReadSaveData(const uint8_t* section) {
  if (!CheckSaveValue(GetU32(section), 1) || !CheckSaveValue(GetU32(section + 4), 3204) ||
      !CheckSaveValue(GetU32(section + 8), kSaveMissionCapacity) ||
      !CheckSaveZeroWords("MissionSaveData", section + kMissionReservedAt, 32))
    return;
  // Records carry no name, so under another mission table they would land on the wrong missions.
  // The live statuses then stay as they are.
  if (GetU32(section + 12) != ComputeMissionNameHash()) return;
  // Controllers that still hold a mission let go of it before the statuses beneath them are
  // overwritten.
  for (int32_t e = 0; e < kMissionControllerCount; ++e)
    if (CMissionController* c = GetController(e); c && c->mission >= 0) c->ReleaseQuiet();
  for (int32_t i = 0; i < GetNumMissions(); ++i) {
    CMissionStatus& st = *GetMissionStatus(i);
    const uint8_t* r = section + kRecordsAt + kRecordSize * static_cast<size_t>(i);
    st.attempts = static_cast<uint16_t>(r[0] | r[1] << 8);
    st.passes = static_cast<uint16_t>(r[2] | r[3] << 8);
    // Bit 7 stays from the live status and the saved bits replace the others: live 0x81 with saved
    // 0x06 gives 0x86.
    st.flags = static_cast<uint8_t>((st.flags & 0x80) | (r[4] & kSavedStatusBits));
    st.flags &= static_cast<uint8_t>(~kMissionAvailable);
  }
  // The passed total depends on the statuses just replaced, so it is counted again last.
  RecountPassedMissions();
}
