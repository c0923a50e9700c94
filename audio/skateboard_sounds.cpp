/*
 * Keeps two looping 3D sounds going for one riding ped: a roll loop and a skid or turn loop, with
 * cue names picked from the surface material. OnSkateFrame claims the record, renews the
 * countdown, asks for the sound bank and sets the loops' levels from a smoothed turn and speed.
 * Update runs the countdown and calls Release, which stops both loops and frees the record for
 * another ped.
 */
#include "audio/skateboard_sounds.h"

#include <algorithm>
#include <cmath>

#include "app/core/pad.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/volume_rules.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

namespace {
constexpr int32_t kCurve = 2;
constexpr int32_t kHoldUpdates = 3;
constexpr const char* kBikeBanks[2] = {"VEHICLES\\BikeBnkA.bnk", "VEHICLES\\BikeBnkB.bnk"};
// A ped of this type skids only while pad button 6 is held.
constexpr int32_t kButtonSkidPedType = 13;

// NaN or infinity becomes 0, since turn and speed carry over between frames and a NaN there would
// stay.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Drops the slot's old reference before taking a new one, so a slot is never registered with two
// entities. It stays null if e is null or refuses the reference; OnSkateFrame tests for that.
void Hold(CEntity** slot, CEntity* e) {
  if (*slot) (*slot)->RemoveSafeReference(slot);
  *slot = nullptr;
  if (e && e->AddSafeReference(slot)) *slot = e;
}
}  // namespace

SkateCues SkateCuesFor(int32_t material, bool turnLeft) {
  struct Row {
    const char* roll;
    const char* right;
    const char* left;
  };
  static constexpr Row kSidewalk{"SKATE_SIDEWALK", "TURNR_SIDEWLK", "TURNL_SIDEWLK"};
  static constexpr Row kStair{"SKATE_CEMSTAIR", "TURNR_ROAD", "TURNL_ROAD"};
  static constexpr Row kFloor{"SKATE_FLOOR", "TURNR_FLOOR", "TURNL_FLOOR"};
  static constexpr Row kMetal{"SKATE_METAL", "TURNR_METAL", "TURNL_METAL"};
  static constexpr Row kWood{"SKATE_WOOD", "TURNR_WOOD", "TURNL_WOOD"};
  static constexpr Row kWoodStair{"SKATE_WOODSTAIR", "TURNR_WOOD", "TURNL_WOOD"};
  static constexpr Row kDock{"SKATE_DOCK", "TURNR_DOCK", "TURNL_DOCK"};
  static constexpr Row kRoad{"SKATE_ROAD", "TURNR_ROAD", "TURNL_ROAD"};
  // Materials not listed below sound like road.
  const Row* row = &kRoad;
  switch (material) {
    case 7:
      row = &kSidewalk;
      break;
    case 8:
      row = &kStair;
      break;
    case 10:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 57:
    case 58:
    case 60:
      row = &kFloor;
      break;
    case 14:
    case 19:
    case 21:
    case 24:
    case 53:
    case 56:
      row = &kMetal;
      break;
    case 32:
    case 34:
    case 37:
      row = &kWood;
      break;
    case 35:
      row = &kWoodStair;
      break;
    case 59:
      row = &kDock;
      break;
    default:
      break;
  }
  return {row->roll, turnLeft ? row->left : row->right};
}

SkateboardSounds& SkateboardSounds::Get() {
  static SkateboardSounds s;
  return s;
}

void SkateboardSounds::Release() {
  for (SFXItemHandle* h : {&roll, &skid}) {
    // Stop comes before Clear, as the cleared handle no longer leads to the item.
    if (SFXItem* item = h->Get()) item->Stop();
    h->Clear();
  }
  Hold(&skater, nullptr);
  countdown = 0;
  // The next skater's loops then ramp up from silence.
  turn = speed = 0.0f;
}

void SkateboardSounds::Update() {
  if (countdown <= 0) return;
  // A skater reference that was cleared frees the record at once, whatever the count.
  if (--countdown == 0 || !skater) Release();
}

void SkateboardSounds::OnSkateFrame(CEntity* ped) {
  if (!ped || !ped->IsPed()) return;
  if (skater && skater != ped) return;  // one skater at a time
  if (!skater) {
    // Loops may remain from a skater whose reference was cleared, so they are stopped before the
    // new claim.
    Release();
    Hold(&skater, ped);
    if (!skater) return;
  }
  // Renewed before the checks below, so the claim holds while the bank is still loading.
  countdown = kHoldUpdates;
  cSNDBankManager& banks = BankManager();
  for (const char* name : kBikeBanks) {
    const int32_t b = banks.FindBankByFileName(name);
    if (b >= 0 && banks.IsBankLoaded(b)) banks.ReleaseTimedBank(b);
  }
  const int32_t bank = banks.FindBankByFileName("vehicles\\skatebrd.bnk");
  if (bank >= 0) banks.RequestBankFor(bank, 5000, false);
  SkateSoundFacts f;
  if (bank < 0 || !banks.IsBankLoaded(bank) || !svc::Peds().SkateFacts(ped, f) || !f.boardActive)
    return;
  const float targetTurn = std::clamp(Finite(f.turnRate) / 0.045f, -1.0f, 1.0f);
  const float targetSpeed = std::min(std::fabs(Finite(f.speed2D)) / 0.18f, 1.0f);
  // Both values move by at most 0.1 a call: a turnRate of 0.09 gives a target of 1, but turn goes
  // from 0 only to 0.1.
  turn = std::clamp(targetTurn, turn - 0.1f, turn + 0.1f);
  speed = std::clamp(targetSpeed, speed - 0.1f, speed + 0.1f);
  int32_t special = 0;
  int32_t material = 0;
  svc::Peds().FootstepSurface(ped, &special, &material);
  const SkateCues cues = SkateCuesFor(material, turn > 0.0f);
  const bool turning = std::fabs(turn) > 0.00001f;
  const float base = ApplyCategoryVolume(1024.0f, 4);
  const float w = std::fabs(turn);
  const float a = speed;
  const CVector at = ped->GetPosition();
  // Turning quiets the roll a little: with w 0.5 and a 1 the volume is 0.825 of base and the value
  // after it 75 + 100 = 175.
  cSNDAudioManager::PlayLoop3D(&roll, cSNDAudioManager::GetSoundId(cues.roll), at, kCurve,
                               static_cast<int32_t>((1.0f - 0.35f * w) * base * a),
                               static_cast<int32_t>(150.0f * w * a + 100.0f * a), false, false);
  const bool canSkid =
      (f.pedType != kButtonSkidPedType || GetPadButtonValue(6, 0) >= 0.01f) && !f.secondBoardValue;
  if (!canSkid) return;
  const float skidAmount = Finite(f.skidAmount);
  if (f.braking || skidAmount > 0.01f) {
    // Uses the raw speed, not the smoothed one. A slide replaces the braking level and grows as
    // travel and facing part: at speed2D 0.1, s is 0.5; a cosine of 1 gives 0, 0.5 gives 0.5 and 0
    // gives 1.
    float s = std::min(std::fabs(Finite(f.speed2D)) / 0.2f, 1.0f);
    if (skidAmount > 0.01f)
      s = std::min(
          1.0f, 2.0f * s * (1.0f - std::fabs(std::clamp(Finite(f.travelFacingCos), -1.0f, 1.0f))));
    cSNDAudioManager::PlayLoop3D(&skid, cSNDAudioManager::GetSoundId("SkateSkidStop"), at, kCurve,
                                 static_cast<int32_t>(s * base),
                                 static_cast<int32_t>(1000.0f * s * a), false, false);
  } else if (turning) {
    cSNDAudioManager::PlayLoop3D(&skid, cSNDAudioManager::GetSoundId(cues.turn), at, kCurve,
                                 static_cast<int32_t>(w * base * a),
                                 static_cast<int32_t>(250.0f * w * a), false, false);
  }
}
