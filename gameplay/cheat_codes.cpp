/*
 * Compares the pad's recent button chords with a fixed table and runs the cheat of the row that
 * matches. CheckSequences finds the row and RunCheat switches on the same row number, so the table
 * and the switch must keep one order. The effects go through the player's weapon inventory and the
 * ped, story and HUD services, and two cheats read mission names from config files. CheckSequences
 * sets s_cheatUsed, while s_cheatsRun counts every RunCheat call, including a direct one.
 */
#include "gameplay/cheat_codes.h"

#include <algorithm>
#include <vector>

#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "gameplay/weapon_inventory.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

bool CheatCodeManager::s_cheatUsed = false;
float CheatCodeManager::s_messageEnd = 0.0f;
char16_t CheatCodeManager::s_message[kCheatMessageLength + 1] = {};
int32_t CheatCodeManager::s_cheatsRun = 0;

namespace {
// Closes each row of the table below. Rows read backwards in time: the first one, 0x0010 then
// 0x0020, is entered as button 5 followed by button 4.
constexpr uint16_t E = kCheatSequenceEnd;
// The chords, the most recent first: bit n is button n.
constexpr uint16_t kSequences[kCheatCount][kCheatSequenceLength] = {
    {0x0010, 0x0020, E},
    {0x0001, 0x0002, 0x0004, 0x0008, E},
    {0x0008, 0x0004, 0x0002, 0x0001, E},
    {0x0100, 0x0200, 0x0100, 0x0200, E},
    {0x0200, 0x0100, 0x0200, 0x0100, E},
    {0x0040, 0x0080, 0x0040, E},
    {0x1000, 0x2000, 0x1000, 0x2000, 0x4000, 0x8000, 0x4000, 0x8000, E},
    {0x8000, 0x4000, 0x8000, 0x4000, 0x2000, 0x1000, 0x2000, 0x1000, E},
};
constexpr int32_t kUnlockAll = 999;
constexpr const char* kExcludedWeapons[] = {"bbgun", "SuperSpudG", "Billyclb", "w_flashlight",
                                            "WCamera"};

float NowSeconds() { return static_cast<float>(CFrameTimer::m_gameTimeMs) * 0.001f; }

bool Excluded(int32_t model) {
  for (const char* name : kExcludedWeapons) {
    int32_t index = -1;
    if (CModelInfo::GetModelInfoByName(name, &index) && index == model) return true;
  }
  return false;
}

void AmmoForEveryWeapon() {
  CWeaponInventory* inventory = CWeaponInventory::PlayerInventory();
  if (!inventory) return;
  // The models first: adding ammunition may make slots under the cursor.
  std::vector<int32_t> models;
  // NextSlot walks from the inventory's own cursor, so the cursor goes back to the start before
  // the slots are gathered.
  inventory->SetCursor(0);
  while (CWeaponSlot* slot = inventory->NextSlot()) models.push_back(slot->model);
  for (int32_t model : models) {
    bool mayHaveSlot = false;
    int32_t ammo = -1;
    svc::ActionTrees().InventoryFacts(model, &mayHaveSlot, &ammo);
    // A weapon without a separate ammunition model is its own ammunition, so its own model number
    // is topped up instead.
    inventory->AddAmmo(ammo >= 0 ? ammo : model, 999, true, false);
  }
}

// Walks the whole weapon model range and adds one of each model whose inventory kind matches. A
// negative range start means there is nothing to walk. The exclusion list applies to kind 1 only;
// kind 2 also requests models that are not loaded, and the load call after the loop serves those
// requests together.
void EveryWeaponOfKind(int32_t kind) {
  CWeaponInventory* inventory = CWeaponInventory::PlayerInventory();
  const ModelIndexRange& range = CModelInfo::ms_weaponRange;
  if (!inventory || range.first < 0) return;
  for (int32_t model = range.first; model <= range.last; ++model) {
    if (!CModelInfo::GetModelInfo(model) || svc::ActionTrees().InventoryKind(model) != kind)
      continue;
    if (kind == 1 && Excluded(model)) continue;
    inventory->AddAmmo(model, 1, true, false);
    if (kind == 2 && !CStreaming::HasModelLoaded(model)) CStreaming::RequestModel(model, 22);
  }
  if (kind == 1) svc::Hud().SetWeaponListRubberBandBall();
  if (kind == 2) CStreaming::LoadAllRequestedModels(false);
}

void Heal() {
  float health = 0.0f, maxHealth = 0.0f;
  if (!svc::Peds().PlayerHealth(&health, &maxHealth)) return;
  // Adds a quarter of full health, capped at full: with a maximum of 100, 60 becomes 85 and 90
  // becomes 100.
  svc::Peds().SetPlayerHealth(std::min(maxHealth, health + 0.25f * maxHealth));
}
}  // namespace

void CheatCodeManager::Initialise() {
  s_cheatUsed = false;
  s_messageEnd = 0.0f;
}

const uint16_t* CheatCodeManager::Sequence(int32_t entry) {
  return entry >= 0 && entry < kCheatCount ? kSequences[entry] : nullptr;
}

// Walks the ring backwards from the newest chord, which lies just before writeIndex. With a ring
// of 8 and writeIndex 1, the places visited are 0, 7, 6 and so on. The match counts only if the
// walk stops on the row's end mark; older chords beyond it do not matter.
bool CheatCodeManager::MatchesSequence(const uint16_t* ring, int32_t ringLength, int32_t writeIndex,
                                       const uint16_t* sequence) {
  if (!ring || !sequence || ringLength <= 0) return false;
  int32_t at = (writeIndex - 1 + ringLength) % ringLength;
  // A sequence never runs past its 16 places nor round the ring twice.
  const int32_t limit = std::min(kCheatSequenceLength, ringLength);
  int32_t i = 0;
  while (i < limit && sequence[i] == ring[at]) {
    ++i;
    at = at == 0 ? ringLength - 1 : at - 1;
  }
  // The bound is tested first because a row with all its places matched leaves i one past the row.
  return i < kCheatSequenceLength && sequence[i] == kCheatSequenceEnd;
}

void CheatCodeManager::CheckSequences(int32_t pad) {
  int32_t writeIndex = 0;
  const uint16_t* ring = GetPadButtonHistory(pad, &writeIndex);
  if (!ring) return;
  // Nothing here clears the history, so a second call on the same ring runs the cheat again and
  // would flip infinite ammunition back. Call it once for each new chord.
  for (int32_t entry = 0; entry < kCheatCount; ++entry) {
    if (!MatchesSequence(ring, kButtonHistoryLength, writeIndex, kSequences[entry])) continue;
    // Tested only after a match and before the flag is set, so a sequence entered during a
    // cutscene or pause does not count as a cheat used.
    if (svc::Story().CutsceneRunning() || svc::Story().IsCutsceneLoading() ||
        CFrameTimer::IsAnyPauseSet())
      return;
    s_cheatUsed = true;
    RunCheat(entry);
  }
}

void CheatCodeManager::RunCheat(int32_t entry) {
  ShowMessage();
  ++s_cheatsRun;
  switch (entry) {
    case 0:
      AmmoForEveryWeapon();
      break;
    case 1:
      CWeaponInventory::SetInfiniteAmmo(!CWeaponInventory::InfiniteAmmo());
      break;
    case 2:
      svc::Peds().AddPlayerMoney(10000);
      break;
    case 3:
      EveryWeaponOfKind(1);
      break;
    case 4:
      EveryWeaponOfKind(2);
      break;
    case 5:
      Heal();
      break;
    case 6:
      UnlockMovesFromFile(kUnlockAll);
      break;
    case 7:
      UnlockWrestlingFromFile(kUnlockAll);
      break;
    default:
      break;
  }
}

// The text is emptied first, so a failed lookup leaves no old message behind. Longer text is cut
// at kCheatMessageLength, and the buffer's extra place holds the terminator. The end time is half
// a second of game time ahead: 12.0 gives 12.5.
void CheatCodeManager::ShowMessage() {
  s_message[0] = 0;
  if (const char16_t* text = svc::Hud().LookupText("CHEAT1")) {
    int32_t n = 0;
    while (n < kCheatMessageLength && text[n]) {
      s_message[n] = text[n];
      ++n;
    }
    s_message[n] = 0;
  }
  s_messageEnd = NowSeconds() + 0.5f;
}

void CheatCodeManager::ApplyToNewPlayer() { svc::Peds().ClearPlayerInvulnerability(); }

void CheatCodeManager::ReadUnlockList(
    std::string_view text, const std::function<void(std::string_view, int32_t)>& mission) {
  int32_t line = 0;
  size_t at = 0;
  while (at < text.size()) {
    // One read takes at most 255 bytes, through the line feed when it comes first.
    const size_t most = std::min(text.size() - at, size_t(kCheatLineBytes - 1));
    size_t end = text.find('\n', at);
    size_t next;
    // A line too long for one read is split, and each piece counts as a name of its own. A
    // 300-byte line gives one name of 255 bytes and one of 45, which shifts the number of every
    // later line.
    if (end == std::string_view::npos || end - at >= most) {
      end = at + most;
      next = end;
    } else {
      next = end + 1;
    }
    const std::string_view name = text.substr(at, end - at);
    at = next;
    // A "Level" heading takes no line number, but an empty line does.
    if (name == "Level") continue;
    mission(name, line++);
  }
}

void CheatCodeManager::UnlockFromFile(const char* fileName, int32_t count) {
  CFileBuffer file;
  if (!file.LoadFile(fileName)) return;
  const std::string_view text(reinterpret_cast<const char*>(file.data), file.size);
  ReadUnlockList(text, [count](std::string_view name, int32_t line) {
    const int32_t mission = svc::Story().FindMission(ComputeNameHash(name.data(), name.size()));
    if (mission >= 0) svc::Story().SetMissionCompleted(mission, line < count);
  });
}

void CheatCodeManager::UnlockMovesFromFile(int32_t count) {
  UnlockFromFile("config\\cht_move.txt", count);
}

void CheatCodeManager::UnlockWrestlingFromFile(int32_t count) {
  const int32_t test = svc::Story().FindMission(ComputeNameHash("GrapTestUnlock"));
  if (test >= 0) svc::Story().SetMissionCompleted(test, count == 99);
  UnlockFromFile("config\\cht_wrst.txt", count);
}

// Unlike Initialise, this also empties the message text and zeroes the run counter.
void CheatCodeManager::ResetState() {
  s_cheatUsed = false;
  s_messageEnd = 0.0f;
  s_message[0] = 0;
  s_cheatsRun = 0;
}

uint64_t CheatCodeManager::HashState(uint64_t h) {
  // The used flag takes bit 0 and the run count starts at bit 8, so three cheats run with the flag
  // set give 0x301. The message and its end time stay out of the hash.
  h ^= uint64_t(s_cheatUsed ? 1 : 0) | uint64_t(static_cast<uint32_t>(s_cheatsRun)) << 8;
  return h * 0x100000001b3ull;
}
