/*
 * Holds the player's record in one file-level instance, which the static methods read and write
 * with no further locking or copies. The frame step first measures stunts, the money display and
 * the zone factor, then runs the refresh level and the curfew tiredness, whose blur it hands to
 * the effect service before it stores the movement. Setters clamp values or ignore bad indices.
 * The tiredness step is a small state machine: a state says what the player is, a phase says which
 * state the timers were started for, and a mismatch restarts the timer.
 */
#include "peds/player_slot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "peds/ped_services.h"
#include "peds/player_vehicle.h"
#include "app/core/general_maths.h"
#include "services/action_tree_service.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/entities/safe_ref.h"

namespace {
CPlayerSlot::Record g_slot;
// Registered with its entity, so it is nulled when the entity goes.
CEntity* g_examineTarget = nullptr;
// Counts calls of Update. It paces the work done every 16 or 32 frames and is what wakeTime is
// held against; Clear leaves it running.
uint32_t g_frame = 0;

int32_t Hours() { return svc::Gameplay().ClockHour(); }
int32_t Minutes() { return svc::Gameplay().ClockMinute(); }
bool InCutscene() { return svc::Story().CutsceneGlobalSet(); }

// The hours 2 to 7 at minutes 2-59: the deep of the night.
bool DeepNight(int32_t h, int32_t m) { return h >= 2 && h <= 7 && m >= 2; }

// A break is bridged while the gathered grace is below this. With 100 ms frames and no grace used,
// five broken frames bring it to 500 and the sixth ends the stunt.
constexpr uint32_t kStuntGraceMs = 500;

// The references point into the slot's record, so StepStunt changes the running and best values in
// place. The struct is only a view for the length of one call.
struct StuntRun {
  uint32_t& time;
  float& distance;
  uint32_t& bestTime;
  float& bestDistance;
  float graceDecay;     // of the frame's ms, while the stunt holds
  uint32_t recordFrom;  // ms a stunt must last to be kept as the best
};

// One stunt's frame: it grows while its wheels hold it; a short break is
// bridged by the shared grace, a longer one ends it.
void StepStunt(const StuntRun& s, bool holding, uint32_t ms, float distance, uint32_t& grace) {
  if (holding) {
    s.time += ms;
    s.distance += distance;
    // Holding the stunt pays the grace back slowly: with a decay of 0.5, a 20 ms frame takes 100
    // down to 90. The sum is done in float so that a result below zero can be caught before the
    // cast to unsigned.
    const float g = static_cast<float>(grace) - static_cast<float>(ms) * s.graceDecay;
    grace = g > 0.0f ? static_cast<uint32_t>(g) : 0u;
    return;
  }
  // With no stunt running, a frame without one must not use up the grace, which a bike's other
  // stunt may be sharing.
  if (s.time == 0) return;
  if (grace < kStuntGraceMs) {
    // A bridged frame adds neither time nor distance to the stunt; only the grace moves.
    grace += ms;
    return;
  }
  if (s.time >= s.recordFrom) {
    s.bestTime = s.time;
    s.bestDistance = s.distance;
  }
  s.time = 0;
  s.distance = 0.0f;
  grace = 0;
}

bool InAir(float contact) { return contact == 1.0f; }
}  // namespace

CPlayerSlot::Record& CPlayerSlot::Get() { return g_slot; }

// Builds a default record, carries over what must survive and assigns it whole, so a field added
// to Record is reset here unless it is copied across too.
void CPlayerSlot::Clear() {
  Record& s = g_slot;
  Record fresh;
  // The pending reward is not the slot's to forget.
  fresh.pendingReward = s.pendingReward;
  fresh.pendingRewardNotice = s.pendingRewardNotice;
  fresh.pendingRewardSlot = s.pendingRewardSlot;
  fresh.pendingRewardIsClothing = s.pendingRewardIsClothing;
  fresh.pendingRewardIsOutfit = s.pendingRewardIsOutfit;
  fresh.pendingRewardWithAmmo = s.pendingRewardWithAmmo;
  fresh.pendingRewardCountsStat = s.pendingRewardCountsStat;
  // Bit 2 (sleeping) outlives the clear; the low bits go.
  fresh.stateFlags = static_cast<uint8_t>(s.stateFlags & ~0x03);
  s = fresh;
  // The examine target lives outside the record, so assigning the fresh one does not touch it.
  SetExamineTarget(nullptr);
}

void CPlayerSlot::SetExamineTarget(CEntity* entity) {
  SetEntitySafeReference(&g_examineTarget, entity);
}

CEntity* CPlayerSlot::GetExamineTarget() { return g_examineTarget; }

void CPlayerSlot::DropExamineTarget() { g_examineTarget = nullptr; }

// The argument is inverted: true takes control away. The shell is told even when there is no ped
// to mark.
void CPlayerSlot::SetPlayerControl(bool off) {
  svc::Shell().SetPlayerInputControl(!off);
  if (CPlayerPed* p = g_slot.ped) p->controlEnabled = off ? 0 : 1;
  g_slot.trailingByte = 0;
}

// Update calls this before it checks for a ped, so a missing one must give a default vector and
// not fail.
CVector CPlayerSlot::GetPosition() {
  const CPlayerPed* p = g_slot.ped;
  if (!p) return CVector();
  if (p->vehicle) return p->vehicle->GetPosition();
  return p->GetPosition();
}

float FindPlayerHeading() {
  const CPlayerPed* p = FindPlayerPed();
  if (!p) return 0.0f;
  // The vehicle is asked first, so the goofy-foot half turn applies only when none is found.
  if (const CEntity* v = FindPlayerVehicle(p)) return v->GetHeading();
  const bool goofy = p->GetPedFlag(kPedFlagOnSkateboard) && p->GetPedFlag(kPedFlagGoofyFoot);
  return goofy ? WrapAngle(p->facts.Heading + kPi) : p->facts.Heading;
}

// --- Counters ---

void CPlayerSlot::SetUnlockSet(int32_t set, int32_t value) {
  if (set >= 0 && set < kUnlockSets) g_slot.unlockSets[set] = value;
}
int32_t CPlayerSlot::GetUnlockSet(int32_t set) {
  return set >= 0 && set < kUnlockSets ? g_slot.unlockSets[set] : -1;
}
void CPlayerSlot::SetFactionRespect(int32_t faction, int32_t value) {
  if (faction >= 0 && faction < kFactions) g_slot.factionRespect[faction] = value;
}
int32_t CPlayerSlot::GetFactionRespect(int32_t faction) {
  return faction >= 0 && faction < kFactions ? g_slot.factionRespect[faction] : 0;
}
// Stored in 16 bits: 70000 reads back as 4464 and -1 as 65535. The errand completions are kept the
// same way.
void CPlayerSlot::SetErrandAttempts(int32_t errand, int32_t value) {
  if (errand >= 0 && errand < kErrands)
    g_slot.errandAttempts[errand] = static_cast<uint16_t>(value);
}
int32_t CPlayerSlot::GetErrandAttempts(int32_t errand) {
  return errand >= 0 && errand < kErrands ? g_slot.errandAttempts[errand] : 0;
}
void CPlayerSlot::SetErrandCompletion(int32_t errand, int32_t value) {
  if (errand >= 0 && errand < kErrands)
    g_slot.errandCompletions[errand] = static_cast<uint16_t>(value);
}
int32_t CPlayerSlot::GetErrandCompletion(int32_t errand) {
  return errand >= 0 && errand < kErrands ? g_slot.errandCompletions[errand] : 0;
}
bool CPlayerSlot::IsMiniObjectiveComplete(int32_t index) {
  return index >= 0 && index < kMiniObjectives && g_slot.miniObjectives[index] != 0;
}
void CPlayerSlot::SetMiniObjectiveComplete(int32_t index, bool value) {
  if (index < 0 || index >= kMiniObjectives) return;
  // Stored before the callback runs, so a script that asks from within it finds the objective
  // complete. The callback runs on every set to true, even a repeated one, and not on a set to
  // false.
  g_slot.miniObjectives[index] = value ? 1 : 0;
  if (value) svc::Script().RunMiniObjectiveCallback(index);
}
bool CPlayerSlot::IsStatusFlagSet(int32_t bit) {
  return bit >= 0 && bit < 8 && (g_slot.statusFlags >> bit) & 1;
}
void CPlayerSlot::SetStatusFlag(int32_t bit, bool value) {
  if (bit < 0 || bit >= 8) return;
  // Bit 3 gives the mask 0x08. The range check above keeps the shift inside the byte.
  const uint8_t m = static_cast<uint8_t>(1u << bit);
  g_slot.statusFlags =
      static_cast<uint8_t>(value ? g_slot.statusFlags | m : g_slot.statusFlags & ~m);
}
void CPlayerSlot::SetClassGrade(int32_t cls, int32_t grade) {
  if (cls >= 0 && cls < kClassGrades) g_slot.classGrades[cls] = grade;
}

int32_t CPlayerSlot::GetClassGrade(int32_t cls) {
  return cls >= 0 && cls < kClassGrades ? g_slot.classGrades[cls] : 0;
}

void CPlayerSlot::SetRespawnKind(int32_t kind) { g_slot.respawnKind = static_cast<uint8_t>(kind); }
int32_t CPlayerSlot::GetRespawnKind() { return g_slot.respawnKind; }

// --- Curfew and refresh ---

void CPlayerSlot::SetPhysicalState(int32_t state) {
  // Clamped before the narrowing cast, so 300 becomes 2 and not the 44 its low byte would give.
  g_slot.physicalState = static_cast<uint8_t>(std::clamp(state, 0, 2));
  g_slot.stateFlags = static_cast<uint8_t>(g_slot.stateFlags & ~0x03);
  // A state of 1 or 2 now disagrees with the phase, so the next UpdatePhysicalState that gets that
  // far restarts its timer.
  g_slot.physicalPhase = 0;
}
int32_t CPlayerSlot::GetPhysicalState() { return g_slot.physicalState; }

void CPlayerSlot::SetRefreshLevel(int32_t level) {
  // Takes the old level before the new one is written. Going from 2 to 1 leaves phase 2 against
  // level 1, which UpdateRefreshLevel reads as a change and answers by restarting its timer.
  g_slot.refreshPhase = g_slot.refreshLevel;
  g_slot.refreshLevel = static_cast<uint8_t>(std::clamp(level, 0, 3));
}

bool CPlayerSlot::RefreshPhysicalState() {
  const int32_t h = Hours();
  // From 02:00 to 06:59 nothing at all is changed, not even the refresh level.
  if (h >= 2 && h < 7) return false;
  Record& s = g_slot;
  s.refreshLevel = static_cast<uint8_t>(std::min(s.refreshLevel + 1, 3));
  // Ends sleep: the bit and both wake values go together, as UpdatePhysicalState reads them
  // together.
  s.stateFlags = static_cast<uint8_t>(s.stateFlags & ~0x04);
  s.wakeHour = 0;
  s.wakeTime = -1;
  if (s.physicalState > 0 && !(s.stateFlags & 0x01)) {
    --s.physicalState;
    // Bars a second drop: state 2 falls to 1, and another call leaves it at 1 until
    // SetPhysicalState or Clear takes the bit away. Meanwhile the bit makes UpdatePhysicalState
    // use period 0 for its timers.
    s.stateFlags |= 0x01;
    return true;
  }
  return false;
}

// Time does not run during cutscenes and fades. Level 2 takes a little over 60 seconds to reach 0
// by way of 1, while level 3 falls straight to 0 after 10.
void CPlayerSlot::UpdateRefreshLevel(uint32_t frameMs) {
  Record& s = g_slot;
  if (s.refreshPhase == 0 || !s.ped || InCutscene() || svc::Camera().IsFading()) return;
  switch (s.refreshLevel) {
    // Reached on the frame after a drop to 0, when the phase still holds the old level. Zeroing it
    // makes later calls return at the top.
    case 0:
      s.refreshPhase = 0;
      s.refreshTimer = 0;
      SetRefreshLevel(0);
      s.refreshPhase = 0;
      break;
    case 1:
    case 2:
      // The first frame on a level only starts the timer; its own milliseconds are not counted.
      if (s.refreshPhase != s.refreshLevel) {
        s.refreshPhase = s.refreshLevel;
        s.refreshTimer = 0;
      } else {
        s.refreshTimer += frameMs;
        if (static_cast<float>(s.refreshTimer) * (1.0f / 30000.0f) > 1.0f)
          SetRefreshLevel(s.refreshLevel - 1);
      }
      break;
    default:
      if (s.refreshPhase != 3) {
        s.refreshPhase = 3;
        s.refreshTimer = 0;
      } else {
        s.refreshTimer += frameMs;
        if (static_cast<float>(s.refreshTimer) * (1.0f / 10000.0f) > 1.0f) SetRefreshLevel(0);
      }
      break;
  }
}

void CPlayerSlot::UpdatePhysicalState(uint32_t frameMs) {
  Record& s = g_slot;
  // Cleared first, so each early return below leaves the screen without blur whatever blurAmount
  // still holds.
  s.blurActive = 0;
  if (svc::Shell().GamePaused() || InCutscene()) return;
  if (svc::Gameplay().CurfewOff()) {
    s.physicalState = 0;
    return;
  }
  if (svc::Gameplay().NoTirednessCheat() || (s.stateFlags & 0x04)) {
    s.physicalState = 0;
    // Waking needs both the frame count and the hour: with wakeHour 7, the player sleeps through
    // hour 6 even when wakeTime has passed. A wakeTime of -1 means no timed wake, and
    // RefreshPhysicalState can still end the sleep.
    if ((s.stateFlags & 0x04) && s.wakeTime >= 0 && static_cast<int64_t>(g_frame) >= s.wakeTime &&
        Hours() >= s.wakeHour) {
      s.stateFlags = static_cast<uint8_t>(s.stateFlags & ~0x04);
      s.wakeHour = 0;
      s.wakeTime = -1;
    }
    return;
  }
  const int32_t h = Hours(), m = Minutes();
  // Stands before the checks for death and fades, so tired turns to exhausted in these hours even
  // while the timers are held.
  if (h >= 2 && h < 7 && s.physicalState == 1) s.physicalState = 2;
  if (!s.ped || s.ped->isDead || InCutscene() || svc::Camera().IsFading()) return;
  // The clock overrides the timers: 01:00 to 01:30 forces tired, even from exhausted, and 01:31 to
  // 01:59 forces exhausted.
  if (h == 1 && m <= 30)
    s.physicalState = 1;
  else if (h == 1)
    s.physicalState = 2;
  else if (DeepNight(h, m))
    s.physicalState = 2;
  // Period 0 serves forced tiredness, 1 tired and 2 exhausted. A service value of 30 gives 60000
  // ms.
  auto period = [](int32_t which) { return svc::ActionTrees().CurfewPeriod(which) * 2000.0f; };
  float blur = 0.0f;
  if (s.physicalState == 0) {
    if (s.physicalPhase != 0) {
      s.physicalPhase = 0;
      s.forcedTiredTimer = 0;
      // Lets the next exhaustion begin with a collapse again before it can end in passing out.
      s.stateFlags = static_cast<uint8_t>(s.stateFlags & ~0x02);
    } else if (s.stateFlags & 0x01) {
      // After RefreshPhysicalState has brought the state down to 0, the relief lasts one period 0
      // and then tiredness returns.
      s.forcedTiredTimer += frameMs;
      if (static_cast<float>(s.forcedTiredTimer) / period(0) > 1.0f) s.physicalState = 1;
    }
  } else if (s.physicalState == 1) {
    if (s.physicalPhase != 1) {
      s.physicalPhase = 1;
      s.tiredTimer = 0;
    } else {
      s.tiredTimer += frameMs;
      float f = static_cast<float>(s.tiredTimer) / period((s.stateFlags & 0x01) ? 0 : 1);
      if (f > 1.0f) {
        s.physicalState = 2;
        // Held at 1 so this frame's blur is 0.5, the same as the first exhausted frame's. Halfway
        // through the period it is 0.25.
        f = 1.0f;
      }
      blur = f * 0.5f;
    }
  } else {
    const float d = period((s.stateFlags & 0x01) ? 0 : 2);
    if (s.physicalPhase != 2) {
      s.physicalPhase = 2;
      s.exhaustedTimer = 0;
      s.stateFlags = static_cast<uint8_t>(s.stateFlags & ~0x02);
      blur = 0.5f;
    } else {
      // Fills the timer in the deep of the night, so this frame's milliseconds push it over the
      // period at once: one frame collapses the player, the next passes it out.
      if (DeepNight(h, m)) s.exhaustedTimer = static_cast<uint32_t>(d);
      s.exhaustedTimer += frameMs;
      const float f = static_cast<float>(s.exhaustedTimer) / d;
      if (f > 1.0f) {
        if (!(s.stateFlags & 0x02)) {
          const auto back =
              static_cast<uint32_t>(std::max<int32_t>(svc::ActionTrees().CurfewCollapse(s.ped), 0));
          // The collapse hands back some time: at 60016 ms with 10000 back, the timer drops to
          // 50016 and runs to the period again before the player passes out. The test keeps the
          // unsigned subtraction from wrapping.
          s.exhaustedTimer = s.exhaustedTimer > back ? s.exhaustedTimer - back : 0;
          s.stateFlags |= 0x02;
        } else {
          // The second time over the period. The phase stays at 2, so the state 0 branch later
          // clears the timer and the collapse bit. A running mission keeps the respawn kind it
          // had.
          s.physicalState = 0;
          if (h != 2) svc::Gameplay().AdvanceClockTo2am();
          s.ped->SetDead();
          if (!svc::Story().AnyMissionRunning()) s.respawnKind = 7;
          svc::ActionTrees().CurfewPassOut(s.ped);
        }
      }
      blur = 0.5f * f + 0.5f;
    }
  }
  s.blurAmount = blur;
  s.blurActive = blur > 0.01f ? 1 : 0;
}

// --- The frame ---

int32_t CPlayerSlot::MoneyDisplayStep(int32_t difference) {
  // Each step is smaller than the difference that selects it, so the display does not overshoot. A
  // difference of 250 takes five steps of 42 down to 40, then forty steps of 1.
  const int32_t d = std::abs(difference);
  if (d > 100000) return 12345;
  if (d > 10000) return 1234;
  if (d > 1000) return 123;
  if (d > 50) return 42;
  return 1;
}

void CPlayerSlot::UpdateStunts(uint32_t ms, const PlayerVehicleState* v) {
  Record& s = g_slot;
  const int32_t kind = v ? v->vehicleClass : -1;
  // Away from a car or bike the running times go to 0 and no best is written.
  if (kind != 0 && kind != 1) {
    s.stuntGraceTime = s.lowGearTime = s.twoWheelTime = s.wheelieTime = s.stoppieTime = 0;
    return;
  }
  const float* w = v->wheelContact;
  const bool counts = v->stuntBlock == 0.0f;
  if (kind == 0) {
    s.lowGearTime = v->gear < 3 ? s.lowGearTime + ms : 0;
    // A car's stunt needs one pair of wheels fully up and the other fully down, so a single raised
    // wheel or a jump with all four up does not hold it.
    const bool front = InAir(w[0]) && InAir(w[1]), back = InAir(w[2]) && InAir(w[3]);
    const bool frontDown = !InAir(w[0]) && !InAir(w[1]), backDown = !InAir(w[2]) && !InAir(w[3]);
    StepStunt({s.twoWheelTime, s.twoWheelDistance, s.bestTwoWheelTime, s.bestTwoWheelDistance, 0.5f,
               2000},
              counts && ((back && frontDown) || (front && backDown)), ms, v->frameDistance,
              s.stuntGraceTime);
    s.wheelieTime = s.stoppieTime = 0;
    s.wheelieDistance = s.stoppieDistance = 0.0f;
    return;
  }
  // Both bike stunts share one grace. The one whose time is 0 returns early from StepStunt and
  // leaves it alone, so a lone wheelie is bridged by its own breaks only.
  StepStunt(
      {s.wheelieTime, s.wheelieDistance, s.bestWheelieTime, s.bestWheelieDistance, 0.2f, 5000},
      counts && InAir(w[0]) && !InAir(w[1]), ms, v->frameDistance, s.stuntGraceTime);
  StepStunt(
      {s.stoppieTime, s.stoppieDistance, s.bestStoppieTime, s.bestStoppieDistance, 0.2f, 2000},
      counts && InAir(w[1]) && !InAir(w[0]), ms, v->frameDistance, s.stuntGraceTime);
  s.twoWheelTime = s.lowGearTime = 0;
  s.twoWheelDistance = 0.0f;
}

void CPlayerSlot::UpdateUpsideDown(const PlayerVehicleState* v) {
  // Steeper counts double: three checks with upZ at -0.8 give 6, at -0.3 give 3. One check that
  // fails any condition starts again from 0.
  int32_t& counter = g_slot.upsideDownCounter;
  if (v && v->vehicleClass == 0 && !v->flag10 && v->upZ < 0.0f && v->speed < 0.05f)
    counter += v->upZ < -0.5f ? 2 : 1;
  else
    counter = 0;
}

void CPlayerSlot::Update(uint32_t frameMs, float timeStep) {
  Record& s = g_slot;
  ++g_frame;
  PlayerVehicleState vehicle;
  const bool riding = svc::Vehicles().PlayerVehicle(&vehicle);
  UpdateStunts(frameMs, riding ? &vehicle : nullptr);
  if (s.displayedMoney != s.money) {
    const int32_t diff = s.money - s.displayedMoney;
    const int32_t step = std::min(MoneyDisplayStep(diff), std::abs(diff));
    s.displayedMoney += diff > 0 ? step : -step;
  }
  const CVector at = GetPosition();
  if ((g_frame & 15) == 0) svc::World().ZoneFactorAt(at.x, at.y, s.zoneFactor);
  // Runs every frame and keeps 0.6 of the distance from 1: 1.45 becomes 1.27, then 1.162, until
  // the next lookup sixteen frames apart.
  s.zoneFactor = std::clamp(1.0f + (s.zoneFactor - 1.0f) * 0.6f, 0.5f, 1.45f);
  if ((g_frame & 31) == 0) UpdateUpsideDown(riding ? &vehicle : nullptr);
  svc::Gameplay().StepTravelStats();
  s.money = std::min(s.money, kMoneyLimit);
  s.displayedMoney = std::min(s.displayedMoney, kMoneyLimit);
  UpdateRefreshLevel(frameMs);
  UpdatePhysicalState(frameMs);
  // Must follow UpdatePhysicalState, which sets both values for this frame.
  svc::Effects().SetPlayerBlur(s.blurActive != 0, s.blurAmount);
  if (!s.ped) return;
  CVector d = at - s.lastPosition;
  s.lastPosition = at;
  // Taken before d is normalised, and flat: a move of (3, 4, 0) gives 5 * 0.02 = 0.1 times the
  // step, then the direction (0.6, 0.8, 0).
  s.moveAmount = std::sqrt(d.x * d.x + d.y * d.y) * 0.02f * timeStep;
  // A player that stands still keeps a zero direction, as a zero vector has no length to divide
  // by.
  if (d.MagnitudeSqr() > 0.0f) d.Normalise();
  s.moveDirection = d;
}

void ClearStoredCounters() {
  // The respawn kind goes with the unlock sets; the rest of the record, such as the ped and the
  // money, stays.
  g_slot.respawnKind = 0;
  for (int32_t& c : g_slot.unlockSets) c = 0;
}
