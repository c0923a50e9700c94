/*
 * Plays two tower clocks and the player's heartbeat, each from a bank loaded only while it is
 * wanted. The three update methods share m_state and follow one pattern: when the condition fails,
 * unload the bank and clear the bits; otherwise request the bank once, wait until it is loaded,
 * play, and set a bit that blocks a repeat. The heartbeat runs in every area, the clocks only in
 * area 0, where the trigger bits tell them whether the player is near enough.
 */
#include "audio/landmark_sounds.h"

#include <cstdio>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "gameplay/game_clock.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/region/triggers.h"

namespace {
constexpr const char* kSchoolClockBank = "EMITTERS\\MainMap\\sclcktwr.bnk";
constexpr const char* kTownClockBank = "EMITTERS\\MainMap\\clcktwr.bnk";
const CVector kSchoolTower(193.0f, -74.0f, 25.0f);
const CVector kTownTower(645.0f, -90.0f, 25.0f);
constexpr int32_t kTowerCurve = 10;
constexpr int32_t kTowerCategory = 4;
constexpr const char* kHeartBank = "Objects_2\\heart.bnk";

// Height is ignored, and a missing player or trigger counts as outside.
bool PlayerInside(const char* trigger) {
  CEntity* player = svc::Peds().PlayerPedEntity();
  const Trigger* t = player ? GetTriggerByIndex(FindTriggerIndexByName(trigger)) : nullptr;
  return t && t->IsPointInside2D(player->GetPosition());
}

void Strike(const char* cue, const CVector& at) {
  cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(cue), &at, kTowerCurve, nullptr, 0, 0, 0,
                            0, nullptr, nullptr, kTowerCategory, false, 1.0f);
}
}  // namespace

bool IsClassPeriod() {
  return CGameClock::IsTimeInRange(9, 0, 11, 0) || CGameClock::IsTimeInRange(13, 0, 15, 0);
}

// Hour 15 gives "Clock Tower 03" and hour 0 gives "Clock Tower 12". Adding 12 before the second
// remainder brings negative hours into range too: -1 becomes 11.
std::string TownChimeCue(int32_t hour) {
  int32_t dial = ((hour % 12) + 12) % 12;
  if (dial == 0) dial = 12;
  char cue[32];
  std::snprintf(cue, sizeof cue, "Clock Tower %02d", dial);
  return cue;
}

LandmarkSounds& LandmarkSounds::Get() {
  static LandmarkSounds l;
  return l;
}

void LandmarkSounds::Update() {
  UpdateHeartbeat();
  // In other areas the clocks' bits and banks stay as they are until the player is back in area 0.
  if (cSNDBankManager::GameAreaCode() != 0) return;
  // The triggers are looked up by name on every 16th frame only; in between, the last answer
  // stands, so a crossing may be noticed some frames late.
  if (CFrameTimer::m_frameCounter % 16 == 0) {
    m_state &= static_cast<uint8_t>(~(kLandmarkInSchool | kLandmarkInBusiness));
    if (PlayerInside("AMB_SCHOOL_AREA")) m_state |= kLandmarkInSchool;
    if (PlayerInside("AMB_BUSINESS_AREA")) m_state |= kLandmarkInBusiness;
  }
  UpdateSchoolClock();
  UpdateTownClock();
}

void LandmarkSounds::UpdateSchoolClock() {
  static KeptBank kept;
  const int32_t bank = BankManager().FindBankKept(kSchoolClockBank, kept);
  // Each window opens two minutes before its hour, which gives the bank time to load.
  const bool time = CGameClock::IsTimeInRange(8, 58, 9, 16) ||
                    CGameClock::IsTimeInRange(14, 58, 15, 7) ||
                    CGameClock::IsTimeInRange(21, 58, 22, 19);
  if (!time || !(m_state & kLandmarkInSchool) || bank < 0) {
    if ((m_state & kLandmarkSchoolBank) && bank >= 0)
      BankManager().UnloadManualBank(bank, true, true);
    // Clearing the played bit readies the bell for the next window.
    m_state &= static_cast<uint8_t>(~(kLandmarkSchoolBank | kLandmarkBellPlayed));
    return;
  }
  if (!(m_state & kLandmarkSchoolBank)) {
    // This only delays the first request; a bank already marked as loaded is not affected.
    if (svc::Peds().PlayerInVehicleAboveLevel()) return;
    BankManager().LoadManualBank(bank, true, true);
    m_state |= kLandmarkSchoolBank;
  }
  if (!BankManager().IsBankLoaded(bank) || (m_state & kLandmarkBellPlayed)) return;
  const char* cue = nullptr;
  switch (CGameClock::GetHours()) {
    case 9:
      cue = "SchClockTwr09";
      break;
    case 15:
      cue = "SchClockTwr03";
      break;
    case 22:
      cue = "SchClockTwr10";
      break;
    // Before the hour, at 8:58 for example, no cue fits and the played bit stays clear, so the
    // bell can still strike at 9. A bank that arrives late, say at 9:05, still gets its strike.
    default:
      return;
  }
  Strike(cue, kSchoolTower);
  ++m_struck;
  m_state |= kLandmarkBellPlayed;
}

void LandmarkSounds::UpdateTownClock() {
  static KeptBank kept;
  const int32_t bank = BankManager().FindBankKept(kTownClockBank, kept);
  const int32_t minute = CGameClock::GetMinutes();
  // Passes for minutes 58 and 59 and then 0 to 14, around every hour.
  if (!(minute < 15 || minute > 57) || !(m_state & kLandmarkInBusiness) || bank < 0) {
    if ((m_state & kLandmarkTownBank) && bank >= 0)
      BankManager().UnloadManualBank(bank, true, true);
    m_state &= static_cast<uint8_t>(~(kLandmarkTownBank | kLandmarkChimePlayed));
    return;
  }
  if (!(m_state & kLandmarkTownBank)) {
    if (svc::Peds().PlayerInVehicleAboveLevel()) return;
    BankManager().LoadManualBank(bank, true, true);
    m_state |= kLandmarkTownBank;
  }
  // Unlike the school bell, the chime needs minute 0 exactly, so a bank that loads later misses
  // that hour. The played bit stops repeats in the many frames of that minute.
  if (!BankManager().IsBankLoaded(bank) || minute != 0 || (m_state & kLandmarkChimePlayed)) return;
  Strike(TownChimeCue(CGameClock::GetHours()).c_str(), kTownTower);
  ++m_struck;
  m_state |= kLandmarkChimePlayed;
}

void LandmarkSounds::UpdateHeartbeat() {
  static KeptBank kept;
  const int32_t bank = BankManager().FindBankKept(kHeartBank, kept);
  if (!svc::Peds().PlayerHeartbeatSounds() || bank < 0) {
    if ((m_state & kLandmarkHeartBank) && bank >= 0)
      BankManager().UnloadManualBank(bank, true, true);
    m_state &= static_cast<uint8_t>(~(kLandmarkHeartBank | kLandmarkHeartbeat));
    return;
  }
  if (!(m_state & kLandmarkHeartBank)) {
    BankManager().LoadManualBank(bank, true, true);
    m_state |= kLandmarkHeartBank;
    // Playing waits for a later update, once the bank reports loaded.
    return;
  }
  if (!BankManager().IsBankLoaded(bank) || (m_state & kLandmarkHeartbeat)) return;
  cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("Heartbeat"), nullptr, 1, nullptr, 0, 0, 0,
                            0, nullptr, nullptr, 6, true, 1.0f);
  // Stays set until the heartbeat condition ends, so the sound is started once per spell and not
  // on every frame.
  m_state |= kLandmarkHeartbeat;
}
