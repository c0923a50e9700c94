/*
 * Packs the game's progress into one fixed-size byte block and restores it from there. A hash word
 * opens the block, version and size follow, and the sections lie behind them at the offsets of one
 * layout table. Composing clears the block, lets the game's systems write their sections and
 * stores the hash last. Distributing upgrades older sections and checks the block before it
 * changes live state. Player fields travel in a snapshot that is gathered, edited and handed back,
 * so a later reader builds on what an earlier one restored. A table of registered save points
 * supplies the position, heading and camera to write.
 */
#include "story/save/save_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "audio/audio_manager.h"
#include "camera/camera_manager.h"
#include "gameplay/bulletin_board.h"
#include "gameplay/chapter_info.h"
#include "gameplay/cheat_codes.h"
#include "gameplay/collectibles.h"
#include "gameplay/game_clock.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "gameplay/weapon_inventory.h"
#include "peds/clothing_inventory.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/vehicle_service.h"
#include "story/missions/mission_mgr.h"
#include "story/save/upgrades_save.h"
#include "story/schedule/school_period_schedule.h"
#include "world/entities/door_manager.h"

// Rows are indexed by SaveSection, so their order must match that enumeration. The columns are
// name, offset, size, header words, how many of those are used, then start and length of the
// reserved run. Offsets count from the start of the block, the reserved run's too. Sections touch:
// the first starts at 12, is 364 bytes long and ends at 376, where the second starts, and its
// reserved run of 30 words from 256 ends there as well. The second header word repeats the size,
// so a resized section needs both changed and the later rows moved.
const SaveSectionLayout kSaveSectionLayouts[kSaveSectionCount] = {
    {"GameStateSaveData", 12, 364, {3, 364, 10, 15, 4}, 5, 256, 30},
    {"WeaponSaveData", 376, 324, {1, 324, 30}, 3, 636, 16},
    {"ScriptSaveData", 700, 188, {1, 188, 29}, 3, 828, 15},
    {"ItemsSaveData", 888, 396, {1, 396, 80}, 3, 1220, 16},
    {"GarageSaveData", 1284, 40, {1, 40, 2}, 3, 1308, 4},
    {"MissionSaveData", 1324, 3204, {1, 3204, 510}, 3, 4400, 32},
    {"ClothingSaveData", 4528, 7564, {2, 7564, 6, 375, 35, 40}, 6, 11068, 256},
    {"StatsSaveData", 12092, 1468, {1, 1468, 260, 38}, 4, 13300, 65},
    {"CollectiblesSaveData", 13560, 540, {1, 540, 200}, 3, 13972, 32},
    {"DoorSaveData", 14100, 3344, {2, 3344, 400}, 3, 17316, 32},
    {"UpgradesSaveData", 17444, 148, {1, 148, 72}, 3, 17528, 16},
    {"PreferencesSaveData", 17592, 192, {2, 192}, 2, 17656, 32},
    {"MinigameSaveData", 17784, 1004, {1, 1004, 10, 5, 3}, 5, 18404, 96},
    {"BulletinBoardSaveData", 18788, 120, {1, 120, 40}, 3, 18844, 16},
    {"SaveData", 18908, 816, {1, 816, 75}, 3, 19524, 50},
    {"ErrandSaveData", 19724, 412, {1, 412, 50}, 3, 19936, 50},
    {"MiniObjectiveSaveData", 20136, 76, {2, 76, 21}, 3, 20172, 10},
};

namespace {

SavePointEntry g_savePoints[CSavePointTable::kCapacity];
int32_t g_savePointCount = 0;
SavedPositionInfo g_savedPosition;

constexpr float kWorldBound = 900.0f;
// The mark lies inside the world bound of 900, so the bound alone would not reject it and it needs
// its own test.
constexpr float kNoCameraMark = 666.0f;

// Bytes go out lowest first, whatever the processor's own order, and the pointer needs no
// alignment.
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
// The bit pattern is copied unchanged, so a float comes back exactly as it was written.
void PutF32(uint8_t* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(p, u);
}
float GetF32(const uint8_t* p) {
  const uint32_t u = GetU32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

const SaveSectionLayout& Layout(SaveSection s) { return kSaveSectionLayouts[s]; }

void WriteHeader(uint8_t* block, SaveSection s) {
  const SaveSectionLayout& l = Layout(s);
  for (int32_t i = 0; i < l.headerWords; ++i) PutU32(block + l.offset + 4 * i, l.header[i]);
}

// The stored words must equal the table's exactly, so a section in an older form fails here unless
// UpgradeSaveBlock has raised it first.
bool HeaderMatches(const uint8_t* block, SaveSection s) {
  const SaveSectionLayout& l = Layout(s);
  for (int32_t i = 0; i < l.headerWords; ++i)
    if (!CheckSaveValue(GetU32(block + l.offset + 4 * i), l.header[i])) return false;
  return true;
}

bool ReservedZero(const uint8_t* block, SaveSection s) {
  const SaveSectionLayout& l = Layout(s);
  return CheckSaveZeroWords(l.name, block + l.reservedAt, l.reservedWords);
}

// A section's own reader runs only on a sound header and reserved run.
bool SectionSound(const uint8_t* block, SaveSection s) {
  return HeaderMatches(block, s) && ReservedZero(block, s);
}

void ZeroReservedRuns(uint8_t* block) {
  for (const SaveSectionLayout& l : kSaveSectionLayouts)
    std::memset(block + l.reservedAt, 0, 4 * static_cast<size_t>(l.reservedWords));
  std::memset(block + kSaveTailAt, 0, 4 * kSaveTailWords);
}

// The hash leaves out its own four bytes. A change to the block after this call makes the stored
// value stale, so whoever edits the block has to call it again.
void StoreHash(uint8_t* block) { PutU32(block, ComputeSaveHash(block + 4, kSaveBlockSize - 4)); }

SavedPlayerState GatherPlayer() {
  SavedPlayerState s;
  svc::Peds().GatherSavedPlayer(s);
  return s;
}

// A coordinate that is not a number fails the comparisons too, so it counts as outside.
bool UsableCameraPosition(const CVector& c) {
  const bool inside =
      c.x > -kWorldBound && c.x < kWorldBound && c.y > -kWorldBound && c.y < kWorldBound;
  const bool marked = c.x == kNoCameraMark && c.y == kNoCameraMark && c.z == kNoCameraMark;
  return inside && !marked;
}

int32_t FindSavePoint(uintptr_t handle) {
  for (int32_t i = 0; i < g_savePointCount; ++i)
    if (g_savePoints[i].handle == handle) return i;
  return -1;
}

// The check order: the first five sections, the missions, then the rest.
constexpr SaveSection kCheckedAfterMissions[] = {
    kSaveClothing, kSaveStats,       kSaveCollectibles, kSaveDoors,         kSavePropStates,
    kSaveUpgrades, kSavePreferences, kSaveMinigames,    kSaveBulletinBoard, kSaveErrands};

}  // namespace

// Works from the last byte to the first, so the order of the bytes matters: {1, 2} gives 0x21 and
// {2, 1} gives 0x12.
uint32_t ComputeSaveHash(const uint8_t* bytes, size_t count) {
  uint32_t h = 0;
  for (size_t i = count; i-- > 0;) {
    h = (h << 4) + bytes[i];
    const uint32_t g = h & 0x0F000000u;
    // Bits 24 to 27 are folded into the lowest four and cleared, so they still count after the
    // next shifts. From 0x123456, byte 0x78 gives 0x12345D8, which folds to 0x2345D9.
    if (g != 0) h = h ^ g ^ (g >> 24);
  }
  return h;
}

// Ties a save to the order and keys of the mission table. A debug mission leaves four zero bytes
// at its index, so its key has no influence, but adding one in the middle still shifts the
// missions behind it.
uint32_t ComputeMissionNameHash() {
  uint8_t names[4 * kSaveMissionCapacity] = {};
  const int32_t count = CMissionMgr::GetNumMissions();
  for (int32_t i = 0; i < count && i < kSaveMissionCapacity; ++i)
    if (!CMissionMgr::IsDebugMission(i)) PutU32(names + 4 * i, CMissionMgr::GetMissionKey(i));
  return ComputeSaveHash(names, sizeof names);
}

bool CheckSaveValue(uint32_t stored, uint32_t expected) { return stored == expected; }

// Stops at the first word that is not zero, so the log names one position even when several are
// set.
bool CheckSaveZeroWords(const char* sectionName, const uint8_t* words, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (GetU32(words + 4 * i) != 0) {
      plat::Log("%s: reserved word %d is not zero", sectionName, i);
      return false;
    }
  return true;
}

// The block must hold kSaveBlockSize bytes. The return value is the hash just stored in its first
// word.
uint32_t ComposeSaveBlock(uint8_t* block) {
  // Padding between fields is hashed along with the data, so it must start from zero. The reader
  // also counts on this: it takes the seconds from two bytes though only one is written.
  std::memset(block, 0, kSaveBlockSize);
  ZeroReservedRuns(block);
  PutU32(block + 4, kSaveBlockVersion);
  PutU32(block + 8, kSaveBlockSize);
  WriteGameStateSection(block);
  CWeaponInventory::WriteSaveData(block + Layout(kSaveWeapons).offset);
  // This section has no writer of its own: its values follow the three header words directly, four
  // bytes apiece.
  WriteHeader(block, kSaveScriptData);
  for (int32_t i = 0; i < kSaveScriptValues; ++i)
    PutI32(block + Layout(kSaveScriptData).offset + 12 + 4 * i, CPlayerSlot::GetStoredCounter(i));
  WritePlayerItemsSaveSection(block + Layout(kSaveItems).offset);
  CStats::WriteSaveData(block + Layout(kSaveStats).offset);
  CClothingInventory::Get().Save(block + Layout(kSaveClothing).offset);
  CBulletinBoard::WriteSaveData(block + Layout(kSaveBulletinBoard).offset);
  // The high scores are the minigames' own; without them the section keeps its header.
  WriteHeader(block, kSaveMinigames);
  svc::Minigames().WriteHighScoreSection(block + Layout(kSaveMinigames).offset);
  // The garages' section is theirs whole; without them it keeps its header.
  WriteHeader(block, kSaveGarages);
  svc::Vehicles().WriteGarageSaveData(block + Layout(kSaveGarages).offset);
  CMissionMgr::WriteSaveData(block + Layout(kSaveMissions).offset);
  CCollectiblesMgr::WriteSaveData(block + Layout(kSaveCollectibles).offset);
  CDoorManager::WriteSaveData(block + Layout(kSaveDoors).offset, Layout(kSaveDoors).size);
  // The prop-state list is written before the upgrades though it lies after.
  CLockerStates::WriteSaveData(block + Layout(kSavePropStates).offset, Layout(kSavePropStates).size,
                               CChapterInfo::GetChapter());
  WriteUpgradesSaveData(block + Layout(kSaveUpgrades).offset);
  WritePreferencesSection(block);
  WriteErrandSection(block);
  WriteMiniObjectiveSection(block);
  // The hash covers the sections, so it can be taken only once the last of them is written.
  StoreHash(block);
  return GetU32(block);
}

// Raises older sections in place so that the header checks, which accept only the present words,
// can pass. A block already in the present form is left untouched.
void UpgradeSaveBlock(uint8_t* block) {
  uint8_t* mini = block + Layout(kSaveMiniObjectiveFlags).offset;
  if (GetU32(mini) == 1) {
    // Mini-objectives 19 and 20 came later: they start incomplete.
    mini[31] = 0;
    mini[32] = 0;
    PutU32(mini, 2);
    // The count is a header word as well and must match the layout table, so it is raised together
    // with the first word.
    PutU32(mini + 8, kSaveMiniObjectiveCount);
    StoreHash(block);
  }
  uint8_t* general = block + Layout(kSaveGameState).offset;
  // Only the header word differs here; no field of the section is moved or filled in.
  if (GetU32(general) == 2) {
    PutU32(general, 3);
    StoreHash(block);
  }
}

// The mini-objective section is not among those checked here. Its reader checks it, and when it is
// unsound that section alone is skipped while the rest of the block is still restored.
bool CheckSaveSections(const uint8_t* block) {
  if (!CheckSaveValue(GetU32(block + 4), kSaveBlockVersion) ||
      !CheckSaveValue(GetU32(block + 8), kSaveBlockSize))
    return false;
  if (!CheckSaveZeroWords("SaveBlockTail", block + kSaveTailAt, kSaveTailWords)) return false;
  for (SaveSection s : {kSaveGameState, kSaveWeapons, kSaveScriptData, kSaveItems, kSaveGarages})
    if (!SectionSound(block, s)) return false;
  if (!SectionSound(block, kSaveMissions)) return false;
  // Missions are saved by index, so a block written under another mission table is refused as a
  // whole.
  if (!CheckSaveValue(GetU32(block + Layout(kSaveMissions).offset + 12), ComputeMissionNameHash()))
    return false;
  for (SaveSection s : kCheckedAfterMissions)
    if (!SectionSound(block, s)) return false;
  for (int32_t s = 0; s < kSaveMiniObjectiveFlags; ++s)
    if (!ReservedZero(block, static_cast<SaveSection>(s))) return false;
  return CheckSaveZeroWords("SaveBlockTail", block + kSaveTailAt, kSaveTailWords);
}

// May change the block, because the upgrade comes first. The two results are independent: sections
// can be sound while the hash differs, so a caller has to look at both.
void ValidateSaveBlock(uint8_t* block, bool* valid, bool* hashMismatch) {
  UpgradeSaveBlock(block);
  *hashMismatch = ComputeSaveHash(block + 4, kSaveBlockSize - 4) != GetU32(block);
  *valid = CheckSaveSections(block);
}

// Refuses a null block, and returns before a reader has run when a check fails, so live state is
// then unchanged. The caller's block may still have been upgraded.
bool DistributeSaveBlock(uint8_t* block) {
  if (!block) return false;
  bool valid = false;
  bool mismatch = true;
  ValidateSaveBlock(block, &valid, &mismatch);
  if (!valid || mismatch || GetU32(block + 4) != kSaveBlockVersion ||
      GetU32(block + 8) != kSaveBlockSize) {
    plat::Log("save block: %s; nothing restored",
              !valid ? "a section is damaged or from another mission table" : "hash mismatch");
    return false;
  }
  // The player's general state comes first. The errand and mini-objective readers later gather the
  // player again and so keep what is restored here.
  ReadGameStateSection(block);
  ReadScriptDataSection(block);
  CWeaponInventory::ReadSaveData(block + Layout(kSaveWeapons).offset);
  ReadPlayerItemsSaveSection(block + Layout(kSaveItems).offset);
  CStats::ReadSaveData(block + Layout(kSaveStats).offset);
  CClothingInventory::Get().Load(block + Layout(kSaveClothing).offset);
  CBulletinBoard::ReadSaveData(block + Layout(kSaveBulletinBoard).offset);
  svc::Vehicles().ReadGarageSaveData(block + Layout(kSaveGarages).offset);
  // Running missions are let go in this call, before their statuses are replaced.
  CMissionMgr::ReadSaveData(block + Layout(kSaveMissions).offset);
  CCollectiblesMgr::ReadSaveData(block + Layout(kSaveCollectibles).offset);
  CDoorManager::ReadSaveData(block + Layout(kSaveDoors).offset, Layout(kSaveDoors).size);
  // The chapter is taken from the block itself, at byte 105 of the game state section, where
  // WriteGameStateSection put it.
  CLockerStates::ReadSaveData(block + Layout(kSavePropStates).offset, Layout(kSavePropStates).size,
                              block[Layout(kSaveGameState).offset + 105]);
  ReadUpgradesSaveData(block + Layout(kSaveUpgrades).offset);
  ReadPreferencesSection(block);
  ReadErrandSection(block);
  ReadMiniObjectiveSection(block);
  svc::Minigames().ReadHighScoreSection(block + Layout(kSaveMinigames).offset);
  // The model is rebuilt after the clothing has been loaded, so that it can show the restored
  // clothes.
  svc::Peds().RebuildPlayerModel();
  // Without the test for a total above zero, a game with no rubber bands registered would compare
  // 0 with 0 and count as having collected them all.
  if (CCollectiblesMgr::GetTotalOfType(kCollectibleRubberBand) > 0 &&
      CCollectiblesMgr::CountCollectedOfType(kCollectibleRubberBand) >=
          CCollectiblesMgr::GetTotalOfType(kCollectibleRubberBand))
    svc::Peds().SetRubberBandBallFlag();
  svc::Hud().RefreshFrontEndItems();
  svc::Hud().RefreshRadarMapMode(block[Layout(kSaveGameState).offset + 105]);
  // Scripts are told last, when the sections and the state derived from them are in place.
  svc::Script().HandleLoadGame();
  return true;
}

// Fields sit at fixed offsets in the section, and the arrays follow without gaps: ten grades from
// 108, fifteen faction values from 148, then four damage values given from 208 and four taken from
// 224. Changing one of those counts shifts what lies behind it and breaks existing saves.
void WriteGameStateSection(uint8_t* block) {
  uint8_t* s = block + Layout(kSaveGameState).offset;
  WriteHeader(block, kSaveGameState);
  const SavedPlayerState p = GatherPlayer();
  CVector position = p.position;
  float heading = p.heading;
  CVector camera{};
  const uintptr_t point = svc::Peds().PlayerSavePoint();
  // At a registered save point its stored place and heading replace the player's own, so a load
  // resumes from there. Elsewhere the player's position is written and the camera stays at zero.
  if (point != 0 && CSavePointTable::Has(point)) {
    position = CSavePointTable::GetPosition(point);
    heading = CSavePointTable::GetHeading(point);
    camera = CSavePointTable::GetCameraPosition(point);
  }
  PutF32(s + 20, p.health);
  PutF32(s + 24, p.maxHealth);
  PutI32(s + 28, p.punishmentPoints);
  PutF32(s + 32, p.specialMeter);
  PutF32(s + 36, static_cast<float>(p.specialLevel));
  PutF32(s + 40, p.specialRate);
  PutI32(s + 44, p.money);
  PutF32(s + 48, position.x);
  PutF32(s + 52, position.y);
  PutF32(s + 56, position.z);
  PutF32(s + 60, heading);
  PutF32(s + 64, camera.x);
  // The level is a whole number stored as a float; the reader turns it back and limits it to 0 to
  // 5.
  PutF32(s + 68, camera.y);
  PutF32(s + 72, camera.z);
  PutU32(s + 76, CGameClock::s_hours);
  PutU32(s + 80, CGameClock::s_minutes);
  s[84] = static_cast<uint8_t>(CGameClock::s_seconds);  // only the low byte
  PutI32(s + 88, CGameClock::s_days);
  PutU32(s + 92, static_cast<uint32_t>(CFrameTimer::m_playHours));
  PutU32(s + 96, static_cast<uint32_t>(CFrameTimer::m_playMinutes));
  PutU32(s + 100, static_cast<uint32_t>(CFrameTimer::m_playSeconds));
  s[104] = p.physicalState;
  s[105] = static_cast<uint8_t>(CChapterInfo::GetChapter());
  s[106] = p.classResultFlags;
  // Four yes-or-no values share one byte: photo level 1 is 1, level 2 is 2, colour is 4 and a used
  // cheat is 8. Level 1 with colour gives 5. The cheat bit is set when either the player record or
  // the cheat manager reports one.
  s[107] = static_cast<uint8_t>((p.photoLevel1 ? 1 : 0) | (p.photoLevel2 ? 2 : 0) |
                                (p.photoColour ? 4 : 0) |
                                (p.cheatUsed || CheatCodeManager::CheatUsed() ? 8 : 0));
  for (int32_t i = 0; i < kSaveGrades; ++i) PutI32(s + 108 + 4 * i, p.grades[i]);
  for (int32_t i = 0; i < kSaveFactions; ++i) PutI32(s + 148 + 4 * i, p.factionRespect[i]);
  for (int32_t i = 0; i < kSaveDamagePairs; ++i) {
    PutF32(s + 208 + 4 * i, p.damageGiven[i]);
    PutF32(s + 224 + 4 * i, p.damageTaken[i]);
  }
  PutI32(s + 240, CSchoolPeriodSchedule::s_dayCounter);
}

// An unsound section changes nothing. The position is only recorded here, with shouldMovePlayer
// raised; this function does not move the player itself.
void ReadGameStateSection(const uint8_t* block) {
  if (!SectionSound(block, kSaveGameState)) return;
  const uint8_t* s = block + Layout(kSaveGameState).offset;
  // Starting from the live player keeps the values of fields that the section does not carry.
  SavedPlayerState p = GatherPlayer();
  p.chapter = s[105];
  CChapterInfo::SetSuppressReload(false);
  CChapterInfo::SetChapter(p.chapter);
  p.maxHealth = GetF32(s + 24);
  p.health = GetF32(s + 20);
  p.money = GetI32(s + 44);
  g_savedPosition.moveReason = 1;
  g_savedPosition.position = {GetF32(s + 48), GetF32(s + 52), GetF32(s + 56)};
  g_savedPosition.heading = GetF32(s + 60);
  g_savedPosition.cameraPosition = {};
  const CVector camera{GetF32(s + 64), GetF32(s + 68), GetF32(s + 72)};
  // An unusable camera position leaves the zero vector set above, and the camera's return position
  // below takes over whichever one stands.
  if (UsableCameraPosition(camera)) g_savedPosition.cameraPosition = camera;
  TheCamera.storedReturnPosition = g_savedPosition.cameraPosition;
  // The area is not saved but looked up from the position, which must therefore be filled in
  // first.
  g_savedPosition.areaCode = svc::Hud().RadarAreaCodeAt(g_savedPosition.position);
  g_savedPosition.shouldMovePlayer = 1;
  CGameClock::s_days = GetI32(s + 88);
  p.punishmentPoints = GetI32(s + 28);
  CFrameTimer::m_playHours = GetI32(s + 92);
  CFrameTimer::m_playMinutes = GetI32(s + 96);
  CFrameTimer::m_playSeconds = GetI32(s + 100);
  // The fraction is dropped, so 37.8 becomes 37, and a value that is infinite or not a number
  // becomes 0.
  const float meter = GetF32(s + 32);
  // Adding zero turns the -0 that truncating (-1, 0) gives into +0.
  p.specialMeter = std::isfinite(meter) ? std::trunc(meter) + 0.0f : 0.0f;
  const float level = GetF32(s + 36);
  // Written as a negated comparison so that a value that is not a number ends at 0. The range is
  // settled before the conversion, which would be undefined for a float too large for the integer:
  // 3.9 gives 3 and 7.5 gives 5.
  p.specialLevel = !(level > 0.0f) ? 0 : level >= 5.0f ? 5 : static_cast<int32_t>(level);
  p.specialRate = GetF32(s + 40);
  p.physicalState = s[104];
  p.photoColour = (s[107] >> 2) & 1;
  p.photoLevel1 = s[107] & 1;
  p.photoLevel2 = (s[107] >> 1) & 1;
  // A clear bit leaves the cheat mark as it is.
  if (s[107] & 8) {
    p.cheatUsed = 1;
    CheatCodeManager::MarkCheatUsed();
  }
  // Out-of-range times from a foreign block are folded into the day.
  CGameClock::s_hours = static_cast<uint8_t>(GetU32(s + 76) % 24);
  CGameClock::s_minutes = static_cast<uint8_t>(GetU32(s + 80) % 60);
  CGameClock::s_seconds = static_cast<uint16_t>(GetU32(s + 84) & 0xFFFF);
  p.classResultFlags = s[106];
  for (int32_t i = 0; i < kSaveGrades; ++i) p.grades[i] = GetI32(s + 108 + 4 * i);
  for (int32_t i = 0; i < kSaveFactions; ++i) p.factionRespect[i] = GetI32(s + 148 + 4 * i);
  for (int32_t i = 0; i < kSaveDamagePairs; ++i) {
    p.damageGiven[i] = GetF32(s + 208 + 4 * i);
    p.damageTaken[i] = GetF32(s + 224 + 4 * i);
  }
  CSchoolPeriodSchedule::s_dayCounter = GetI32(s + 240);
  // The edited snapshot takes effect on the player only with this call.
  svc::Peds().RestoreSavedPlayer(p);
}

void ReadScriptDataSection(const uint8_t* block) {
  if (!SectionSound(block, kSaveScriptData)) return;
  const uint8_t* s = block + Layout(kSaveScriptData).offset;
  for (int32_t i = 0; i < kSaveScriptValues; ++i)
    CPlayerSlot::SetStoredCounter(i, GetI32(s + 12 + 4 * i));
}

// The header is two words here, so fields start at byte 8. Skipped bytes such as 10 and 11 keep
// the four-byte values on multiples of four.
void WritePreferencesSection(uint8_t* block) {
  uint8_t* s = block + Layout(kSavePreferences).offset;
  WriteHeader(block, kSavePreferences);
  const PreferencesRecord& r = CPreferences::s_record;
  s[8] = r.vibration;
  s[9] = r.hudShown;
  PutI32(s + 12, r.reserved);
  PutI32(s + 16, r.brightness);
  s[20] = r.subtitles;
  s[21] = r.saved13;
  s[22] = r.wideDisplay;
  s[23] = r.saved15;
  s[24] = r.saved16;
  s[25] = r.saved17;
  s[26] = r.unused18;
  s[27] = r.audioOutput;
  s[28] = r.unused20[0];
  PutI32(s + 32, r.volumeCategories3To5);
  PutI32(s + 36, r.volumeCategories0And2);
  s[40] = r.volumeCategory1;
  s[41] = r.saved33;
  PutI32(s + 44, r.textLanguage);
  PutI32(s + 48, r.movieLanguage);
  PutF32(s + 52, r.screenAdjustX);
  PutF32(s + 56, r.screenAdjustY);
  s[60] = r.saved52;
  s[61] = r.saved53;
  s[62] = r.invertCamera;
}

void ReadPreferencesSection(const uint8_t* block) {
  if (!SectionSound(block, kSavePreferences)) return;
  const uint8_t* s = block + Layout(kSavePreferences).offset;
  // The record is changed in place, so fields not assigned below keep their current values.
  PreferencesRecord& r = CPreferences::s_record;
  // The display mode and the languages belong to this machine: not restored.
  r.vibration = s[8];
  r.hudShown = s[9];
  r.reserved = GetI32(s + 12);
  r.brightness = GetI32(s + 16);
  r.subtitles = s[20];
  r.saved13 = s[21];
  r.saved15 = s[23];
  r.saved16 = s[24];
  r.saved17 = s[25];
  r.unused18 = s[26];
  r.audioOutput = s[27];
  r.unused20[0] = s[28];
  r.volumeCategories3To5 = GetI32(s + 32);
  r.volumeCategories0And2 = GetI32(s + 36);
  r.volumeCategory1 = s[40];
  r.saved33 = s[41];
  r.screenAdjustX = GetF32(s + 52);
  r.screenAdjustY = GetF32(s + 56);
  r.saved52 = s[60];
  r.saved53 = s[61];
  r.invertCamera = s[62];
  // The sound settings take effect, as the options screen applies them: a
  // mode outside 0..2 as 1, and levels held to 0..10.
  cSNDAudioManager::SetSpeakerMode(r.audioOutput <= 2 ? r.audioOutput : 1);
  // Only the levels handed to the audio manager are limited, so a stored 14 plays as 10 and -3 as
  // 0. The preferences record keeps the number as it was read.
  const auto level = [](int32_t v) { return std::clamp(v, 0, 10); };
  cSNDAudioManager::SetVolumeLevel(4, level(r.volumeCategories3To5));
  cSNDAudioManager::SetVolumeLevel(1, level(r.volumeCategory1));
  cSNDAudioManager::SetVolumeLevel(2, level(r.volumeCategories0And2));
}

void WriteErrandSection(uint8_t* block) {
  uint8_t* s = block + Layout(kSaveErrands).offset;
  WriteHeader(block, kSaveErrands);
  const SavedPlayerState p = GatherPlayer();
  // An entry is four bytes, attempts then completions: entry 3 has them at bytes 24 and 26 of the
  // section.
  for (int32_t i = 0; i < kSaveErrandCount; ++i) {
    PutU16(s + 12 + 4 * i, p.errandAttempts[i]);
    PutU16(s + 14 + 4 * i, p.errandCompletions[i]);
  }
}

void ReadErrandSection(const uint8_t* block) {
  if (!SectionSound(block, kSaveErrands)) return;
  const uint8_t* s = block + Layout(kSaveErrands).offset;
  // Gathered again because the game state reader has already changed the player; a snapshot from
  // before would undo that.
  SavedPlayerState p = GatherPlayer();
  for (int32_t i = 0; i < kSaveErrandCount; ++i) {
    p.errandAttempts[i] = GetU16(s + 12 + 4 * i);
    p.errandCompletions[i] = GetU16(s + 14 + 4 * i);
  }
  svc::Peds().RestoreSavedPlayer(p);
}

void WriteMiniObjectiveSection(uint8_t* block) {
  uint8_t* s = block + Layout(kSaveMiniObjectiveFlags).offset;
  WriteHeader(block, kSaveMiniObjectiveFlags);
  const SavedPlayerState p = GatherPlayer();
  // A flag takes one byte and is written as 0 or 1, whatever nonzero value the player record
  // holds.
  for (int32_t i = 0; i < kSaveMiniObjectiveCount; ++i) s[12 + i] = p.miniObjectives[i] ? 1 : 0;
}

void ReadMiniObjectiveSection(const uint8_t* block) {
  if (!SectionSound(block, kSaveMiniObjectiveFlags)) return;
  const uint8_t* s = block + Layout(kSaveMiniObjectiveFlags).offset;
  SavedPlayerState p = GatherPlayer();
  for (int32_t i = 0; i < kSaveMiniObjectiveCount; ++i) p.miniObjectives[i] = s[12 + i];
  svc::Peds().RestoreSavedPlayer(p);
}

void CSavePointTable::Add(uintptr_t handle, const CVector& position, float heading, int32_t value,
                          const CVector& cameraPosition) {
  // The first registration of a handle wins; a second one is ignored and does not move the point.
  if (FindSavePoint(handle) >= 0) return;
  if (g_savePointCount >= kCapacity) {
    plat::Log("save points: table full; location not registered");
    return;
  }
  // The values are listed in the entry's field order, with the camera position ahead of the
  // heading, unlike the parameters.
  g_savePoints[g_savePointCount++] = {handle, position, cameraPosition, heading, value};
}
bool CSavePointTable::Has(uintptr_t handle) { return FindSavePoint(handle) >= 0; }
// An unknown handle gives a default vector, which cannot be told from a registered point with
// those coordinates, so ask Has first.
CVector CSavePointTable::GetPosition(uintptr_t handle) {
  const int32_t i = FindSavePoint(handle);
  return i < 0 ? CVector{} : g_savePoints[i].position;
}
CVector CSavePointTable::GetCameraPosition(uintptr_t handle) {
  const int32_t i = FindSavePoint(handle);
  return i < 0 ? CVector{} : g_savePoints[i].cameraPosition;
}
float CSavePointTable::GetHeading(uintptr_t handle) {
  const int32_t i = FindSavePoint(handle);
  return i < 0 ? 0.0f : g_savePoints[i].heading;
}
void CSavePointTable::Clear() {
  g_savePointCount = 0;
  // Lookups stop at the count, so zeroing it already empties the table; the entries are reset as
  // well so that no old handles remain.
  for (SavePointEntry& e : g_savePoints) e = {};
}

void AreaSetSavePointLocation(uintptr_t handle, float x, float y, float z, float headingDegrees,
                              int32_t value, float cameraX, float cameraY, float cameraZ) {
  // The heading arrives in degrees and is stored in radians: 90 becomes about 1.5708.
  CSavePointTable::Add(handle, {x, y, z}, headingDegrees * 3.1415927f / 180.0f, value,
                       {cameraX, cameraY, cameraZ});
}

const SavedPositionInfo& GetSavedPositionInfo() { return g_savedPosition; }
// Only the request to move is withdrawn; the saved position, heading and area remain readable.
void ResetShouldMovePlayer() { g_savedPosition.shouldMovePlayer = 0; }
void SetSavedPositionFlag(bool on) { g_savedPosition.savedFlag = on ? 1 : 0; }

// Forgets the registered save points, the position from the last load and the upgrade flags
// together. Save points have to be registered again before a save can use them.
void ResetSaveBlockState() {
  CSavePointTable::Clear();
  g_savedPosition = {};
  CUpgradeFlags::Clear();
}
