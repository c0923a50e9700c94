/*
 * Drives the engine, skid, siren and collision sounds of vehicles from facts read on each update.
 * CarSoundManager gives a vehicle a VehicleSound record; Setup picks its bank or engine cues,
 * Update hands it to one engine method by type, and Release stops the sounds and returns the
 * banks. Free functions such as KartEngineAt compute targets, and StepToward spreads big changes
 * over several updates. The engine methods rely on the position and distance that Update stores
 * first. The sound handles change use with the vehicle type, so check each engine method before
 * reusing one.
 */
#include "audio/car_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/positional_loops.h"
#include "audio/volume_rules.h"
#include "audio/xact/speaker_levels.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"
#include "world/models/vehicle_model_info.h"

namespace {
constexpr int32_t kVolumeCategory = 4;
constexpr int32_t kEngineCurve = 2;
constexpr int32_t kSirenCurve = 3;
constexpr uint32_t kBankHoldMs = 5000;
constexpr uint32_t kMunchFadeMs = 400;
constexpr const char* kEngineBank = "Engine.bnk";
constexpr const char* kBikeBanks[2] = {"VEHICLES\\BikeBnkA.bnk", "VEHICLES\\BikeBnkB.bnk"};
// The divisor of the idle-to-cruise cross-fade: at this speed a car's idle loop is fully replaced
// by its cruise loop.
constexpr float kStandstillSpeed = 0.2f;

// Shared by all cars; 0 until the first one asks, then 1 to 4.
int32_t g_variant = 0;

// Unregisters the slot's address before registering it for the new entity. The slot stays null
// when the entity is null or refuses, so callers test the slot and not what they passed in.
void Hold(CEntity** slot, CEntity* e) {
  if (*slot) (*slot)->RemoveSafeReference(slot);
  *slot = nullptr;
  if (e && e->AddSafeReference(slot)) *slot = e;
}

void StopHeld(SFXItemHandle& h) {
  if (SFXItem* item = h.Get()) item->Stop();
  h.Clear();
}

// A released item can still be found through its handle, so both are tested; code that uses Get
// alone counts a releasing item as present.
bool Playing(const SFXItemHandle& h) { return h.Get() && !h.Get()->IsReleased(); }

void SetHeldPitch(SFXItem* item, float pitchValue) {
  const float pitch = PitchValueToSemitones(static_cast<int32_t>(pitchValue));
  item->SetPitch(pitch);
  item->SetCuesPitch(pitch);
}

int32_t Bank(const char* name) { return BankManager().FindBankByFileName(name); }

// A hold lasts 5000 ms, so users call this again on each update to keep the bank. A bank that is
// not found is skipped.
void Request(const char* name) {
  const int32_t b = Bank(name);
  if (b >= 0) BankManager().RequestBankFor(b, kBankHoldMs, false);
}

// The bank of its own a vehicle type takes; null for the cars.
const char* OwnBank(int32_t type, int32_t model) {
  switch (type) {
    case 6:
      return "MINIGAME\\LwnMwr.bnk";
    case 7:
      return "Vehicles\\GoKart01.bnk";
    case 8:
      return "Vehicles\\Scooter.bnk";
    default:
      // The bulldozer is told by its model, the others by their type. A null result leads Setup on
      // to the car engine cues.
      return model == kBulldozerModel ? "Vehicles\\Buldozer.bnk" : nullptr;
  }
}

// The category-4 level of a volume 0-1,024, whole.
int32_t Category4(float v) {
  // Tested first because clamp passes on a value that is not a number and casting it would be
  // undefined. Infinity gives 0 as well, not 1,024.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(ApplyCategoryVolume(std::clamp(v, 0.0f, 1024.0f), kVolumeCategory));
}

float Speed(CEntity* e) {
  VehicleSoundFacts f;
  return e && svc::Vehicles().SoundFacts(e, f) ? f.speed2D : 0.0f;
}
}  // namespace

// Splits one loudness between idle and cruise by speed, so their sum stays a2 * 1.1. With a2 =
// 1000 and a speed of 0.05, t is 0.25: idle 825, cruise 275. A police cycle doubles t and gets 550
// each. Sums above 1,024 are left for Category4 to cap.
CarEngineTargets CarEngineTargetsAt(float distance, float speed2D, bool policeCycle) {
  CarEngineTargets out;
  const float a3 = static_cast<float>(VolumeTable::GetVolume(distance, 3));
  const float a2 = static_cast<float>(VolumeTable::GetVolume(distance, 2));
  float t = std::isfinite(speed2D) ? std::clamp(speed2D / kStandstillSpeed, 0.0f, 1.0f) : 0.0f;
  if (policeCycle) t = std::min(2.0f * t, 1.0f);
  out.third = a3;
  out.idle = a2 * 1.1f * (1.0f - t);
  out.cruise = a2 * 1.1f * t;
  return out;
}

// Takes a speed ratio and a throttle, both brought into 0 to 1, with reverse throttle counted by
// its size. The idle fades out as the speed rises, and the player's engine reacts more strongly
// than the others'.
KartEngine KartEngineAt(float s, float throttle, bool player, int32_t pitchOffset) {
  KartEngine k;
  s = std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
  throttle = std::isfinite(throttle) ? std::clamp(std::fabs(throttle), 0.0f, 1.0f) : 0.0f;
  float idleVolume = 0.0f;
  if (s < 0.1f)
    idleVolume = 1024.0f;
  else if (s <= 0.8f)
    idleVolume = (1.0f - (s - 0.1f) / 0.7f) * 1024.0f;
  k.idleVolume = static_cast<int32_t>(idleVolume);
  k.idlePitch = static_cast<int32_t>((1.0f - s) * 1000.0f - 350.0f);
  float engine = s * 1024.0f;
  // The player's engine is already at 600 at a fifth of top speed, where another kart's is near
  // 205; both reach 1,024 at the top.
  if (player) engine = s < 0.2f ? s / 0.2f * 600.0f : 600.0f + (s - 0.2f) / 0.8f * 424.0f;
  float pitch = s * 1200.0f - 400.0f + static_cast<float>(pitchOffset);
  if (player) {
    engine = std::min(engine + throttle * 200.0f, 1024.0f);
    // At half speed with full throttle and no offset the pitch is 200, which becomes 2 * 200 + 200
    // = 600 for the player.
    pitch = 2.0f * pitch + throttle * 200.0f;
  }
  k.engineVolume = static_cast<int32_t>(engine);
  k.enginePitch = static_cast<int32_t>(pitch);
  return k;
}

// S is the smoothed speed, 0 to 1, and T the smoothed turn, -1 to 1. Off the throttle the player's
// idle is raised and the engine loop lowered, so letting go is heard at once in the targets.
ScooterEngine ScooterEngineAt(float S, float T, float throttle, bool player) {
  ScooterEngine k;
  S = std::isfinite(S) ? std::clamp(S, 0.0f, 1.0f) : 0.0f;
  T = std::isfinite(T) ? std::clamp(T, -1.0f, 1.0f) : 0.0f;
  const bool offThrottle = !(std::fabs(throttle) >= 0.05f);  // not a number: off
  // Falls from 819 at rest to 163 at S = 0.8, then drops to 0 above it.
  k.idleVolume = S <= 0.8f ? static_cast<int32_t>(0.8f * 1024.0f * (1.0f - S)) : 0;
  k.idlePitch = static_cast<int32_t>(1000.0f * S - 500.0f);
  if (player && offThrottle) k.idleVolume = std::max(k.idleVolume, 900);
  // Climbs quickly to 700 at S = 0.1, then slowly to 1,024. The pitch pieces below also join, at
  // -150 when S is 0.4.
  float engine = S < 0.1f ? 7000.0f * S : 700.0f + (S - 0.1f) / 0.9f * 324.0f;
  k.enginePitch = static_cast<int32_t>(S < 0.4f ? S / 0.4f * 250.0f - 400.0f
                                                : (S - 0.4f) / 0.6f * 500.0f - 150.0f);
  // The factor grows from about 0.33 at rest to 0.95 at S = 0.5, where both pieces meet. At S =
  // 0.25 it is about 0.64, turning 754 into 483.
  if (player && offThrottle) engine *= S < 0.5f ? (2.0f * S * 0.65f + 0.35f) * 0.95f : 0.95f;
  k.engineVolume = static_cast<int32_t>(engine);
  k.turnVolume = S > 0.1f ? static_cast<int32_t>(700.0f + 324.0f * std::fabs(T)) : 0;
  k.turnPitch = static_cast<int32_t>(500.0f * S + 200.0f * std::fabs(T));
  return k;
}

// Volumes here are 0 to 1 and the caller scales them, unlike the kart's and scooter's 0 to 1,024.
// The loops overlap: at r = 0.35 the cruise is already full while the idle is still at half.
ArcadeEngine ArcadeEngineAt(float r, float throttle) {
  ArcadeEngine k;
  r = std::isfinite(r) ? std::clamp(r, 0.0f, 1.0f) : 0.0f;
  k.idleVolume = r <= 0.7f ? 1.0f - r / 0.7f : 0.0f;
  k.cruiseVolume = r <= 0.35f ? r / 0.35f : 1.0f;
  k.idlePitch = static_cast<int32_t>((1.0f - k.idleVolume) * 1200.0f - 600.0f);
  // Both pieces give 400 at r = 0.5; below it the pitch falls steeply to -700 at rest.
  float pitch = r >= 0.5f ? r * 800.0f : r * 2200.0f - 700.0f;
  // Full throttle adds 150 and a light touch takes away nearly as much; none or reverse leaves the
  // pitch alone.
  if (std::isfinite(throttle) && throttle > 0.0f) pitch += throttle * 300.0f - 150.0f;
  k.cruisePitch = static_cast<int32_t>(pitch);
  return k;
}

// A hard hit looks at water and ignores what was struck; a light one, up to and including 0.5,
// looks at whether it was a ped.
const char* ScooterImpactCue(float strength, bool inWater, bool hitPed) {
  if (strength > 0.5f) return inWater ? "Dive_Splash" : "ScooterCrash";
  return hitPed ? "ScooterPedHit" : "ScooterHit";
}

// Moves at most one step and lands exactly when the target is nearer than that: from 100 toward
// 400 by 50 gives 150, from 380 gives 400. The step must not be negative, as clamp needs ordered
// bounds.
int32_t StepToward(int32_t now, int32_t target, int32_t step) {
  return std::clamp(target, now - step, now + step);
}

// Letter D with variant 2 gives "Engine_Idle_D2"; a police cycle ignores the letter and gives
// "PoCycle_Idle_02". The one size holds for both buffers, and longer names are cut.
void CarEngineCueNames(bool policeCycle, char letter, int32_t variant, char* idle, char* cruise,
                       int32_t size) {
  if (policeCycle) {
    std::snprintf(idle, size, "PoCycle_Idle_0%d", variant);
    std::snprintf(cruise, size, "PoCycle_Crz_0%d", variant);
  } else {
    std::snprintf(idle, size, "Engine_Idle_%c%d", letter, variant);
    std::snprintf(cruise, size, "Engine_Crz_%c%d", letter, variant);
  }
}

int32_t NextCarVariant() {
  // Runs 1, 2, 3, 4 and back to 1, so cars set up one after another get different engine cues.
  g_variant = g_variant % 4 + 1;
  return g_variant;
}

void ResetCarSoundState() { g_variant = 0; }

// ---- callbacks ----

void VehicleSkidCallback(float, float change, CEntity* vehicle, SFXItem* item) {
  if (!item) return;
  if (!vehicle) {
    item->Stop();
    return;
  }
  // Loudness follows the vehicle's own speed, not the distance: 0.2 asks for 400 before the
  // category level, and 0.512 or more for the full 1,024. It moves by at most 32 per call.
  const float target = static_cast<float>(Category4(std::fabs(Speed(vehicle)) * 2000.0f));
  const int32_t volume = StepToward(item->GetVolume(), static_cast<int32_t>(target), 32);
  item->SetVolume(volume);
  item->PanCues(volume, item->StepPan());
  item->SetCuesPitch(DopplerSemitones(change, cSNDAudioManager::GetFrameSeconds()));
}

void DozerEngineCallback(float distance, float change, CEntity* vehicle, SFXItem* item) {
  if (!item) return;
  // Negated so that a distance that is not a number stops the item too.
  if (!(distance < static_cast<float>(VolumeTable::GetCutOff(kEngineCurve)))) {
    item->Stop();
    return;
  }
  float v = static_cast<float>(VolumeTable::GetVolume(distance, kEngineCurve)) * 1.1f;
  VehicleSoundFacts f;
  // 15 revs give the plain distance level and fewer scale it down. Without facts the level stays
  // unscaled; above the top it is capped below.
  if (vehicle && svc::Vehicles().SoundFacts(vehicle, f)) v *= f.revs / 15.0f;
  const int32_t volume = Category4(std::min(v, 1024.0f));
  item->SetVolume(volume);
  item->PanCues(volume, item->StepPan());
  item->SetCuesPitch(DopplerSemitones(change, cSNDAudioManager::GetFrameSeconds()));
}

// ---- one vehicle ----

void VehicleSound::Setup(CEntity* v, int32_t index) {
  Request(kEngineBank);
  Hold(&vehicle, v);
  // Set before the early returns, so a record whose facts fail still counts as taken and a later
  // Release can clean it up.
  slot = index;
  idleId = cruiseId = -1;
  volumes[0] = volumes[1] = volumes[2] = 0;
  lastRevs = peakRevs = -1.0f;
  VehicleSoundFacts f;
  if (!v || !svc::Vehicles().SoundFacts(v, f)) return;
  position = v->GetPosition();
  lastDistance = (cSNDAudioManager::GetListenerPosition() - position).Magnitude();
  if (const char* own = OwnBank(f.type, v->modelIndex)) {
    const bool player = f.driver && f.driver == svc::Peds().PlayerPedEntity();
    if ((f.type == 6 || f.type == 7) && player) {
      // Tells Release to ask for the bike banks again, whether or not either was loaded here.
      tookBikeBanks = true;
      for (const char* name : kBikeBanks) {
        const int32_t b = Bank(name);
        if (b >= 0 && BankManager().IsBankLoaded(b)) BankManager().ReleaseTimedBank(b);
      }
    }
    bank = Bank(own);
    if (bank >= 0) {
      BankManager().LoadManualBank(bank, true, true);
      // Pairs this load with the unload in Release. Vehicles with an own bank return without cue
      // ids, as their engine methods name their cues themselves.
      bankLoaded = true;
    }
    return;
  }
  // The model tables give no car its class letter: every car takes "D".
  const bool policeCycle = f.type == 3;
  char idleName[32];
  char cruiseName[32];
  // One size is passed for both names, so the two arrays have to stay equally long.
  CarEngineCueNames(policeCycle, 'D', NextCarVariant(), idleName, cruiseName, sizeof idleName);
  idleId = cSNDAudioManager::GetSoundId(idleName);
  cruiseId = cSNDAudioManager::GetSoundId(cruiseName);
  // Police vehicles have no music, and others get it only when the draw is 1.
  if (f.police || RandomInRange(0, 6) != 1) return;
  static constexpr const char* kBeats[3] = {"CrBeats_Dance", "CrBeats_HipHop1", "CrBeats_Rock"};
  // The clamp keeps the index inside the three names whichever ends the random range includes.
  const int32_t beat = std::clamp(RandomInRange(0, 3), 0, 2);
  SFXItemHandle::Set(
      &oneShot,
      cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(kBeats[beat]), &position, kEngineCurve,
                                &position, 0, 0, 0, 0, PositionalEntityCallback, v, 6, true, 1.0f));
}

// Cross-fades the idle and cruise loops, then handles the stop sound and the siren. The distance
// is the one Update has just stored.
void VehicleSound::UpdateCarEngine(const VehicleSoundFacts& f, float) {
  const float distance = lastDistance;
  const CarEngineTargets t = CarEngineTargetsAt(distance, f.speed2D, f.type == 3);
  volumes[2] = StepToward(volumes[2], static_cast<int32_t>(t.third), 32);
  volumes[0] = StepToward(volumes[0], static_cast<int32_t>(t.idle), 50);
  volumes[1] = StepToward(volumes[1], static_cast<int32_t>(t.cruise), 50);
  // No engine-running flag is kept: a vehicle runs while someone drives it.
  if (!f.driverPresent) volumes[0] = volumes[1] = 0;
  // With nobody driving both volumes are 0 here, so neither loop is asked for and both run out.
  // They are cut without steps, and the next driver's engine climbs from 0.
  const int32_t idleVolume = Category4(static_cast<float>(volumes[0]));
  const int32_t cruiseVolume = Category4(static_cast<float>(volumes[1]));
  if (idleId != -1 && idleVolume > 0)
    cSNDAudioManager::PlayLoop3D(&idle, idleId, position, kEngineCurve, idleVolume, 0, false, true);
  if (cruiseId != -1 && cruiseVolume > 0)
    cSNDAudioManager::PlayLoop3D(&engine, cruiseId, position, kEngineCurve, cruiseVolume, 0, false,
                                 true);
  if (Playing(engine)) {
    // The stop sound needs revs falling below 0.5 after a peak above 5: readings of 6, 3 and 0.4
    // play it, 4 and 0.4 do not. The peak is gathered only while the cruise loop plays and starts
    // over after each stop.
    if (lastRevs > 0.5f && f.revs < 0.5f) {
      if (peakRevs > 5.0f)
        cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("STOP"), &position, kEngineCurve,
                                  &position, 0, 0, 0, 0, nullptr, nullptr, 6, true, 1.0f);
      peakRevs = -1.0f;
    } else {
      peakRevs = std::max(peakRevs, f.revs);
    }
  }
  lastRevs = f.revs;
  // Asked for on each update while the siren is on; once it goes off the loop is left to run out.
  // It uses its own curve, not the engine's.
  if (f.police && f.sirenOn)
    cSNDAudioManager::PlayLoop3DAtDistanceVolume(&special,
                                                 cSNDAudioManager::GetSoundId("PoliceCarSiren"),
                                                 position, kSirenCurve, 0, false, true);
}

void VehicleSound::UpdateDozer(const VehicleSoundFacts& f) {
  if (bank >= 0) BankManager().RequestBankFor(bank, kBankHoldMs, false);
  if (bank < 0 || !BankManager().IsBankLoaded(bank) || f.driver || Playing(engine)) return;
  // Started once and then left to DozerEngineCallback, which reads the revs from the vehicle
  // passed here and sets volume and pitch.
  SFXItemHandle::Set(
      &engine, cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("DozerEngine"), &position,
                                         kEngineCurve, &position, 0, 0, 0, 0, DozerEngineCallback,
                                         vehicle, 6, true, 1.0f));
}

// Runs the kart from start sound to stop sound. The idle and engine handles double as the running
// flag: neither playing means the engine is off. Nothing sounds until the kart's own bank is
// loaded.
void VehicleSound::UpdateKartEngine(const VehicleSoundFacts& f) {
  if (bank >= 0) BankManager().RequestBankFor(bank, kBankHoldMs, false);
  if (bank < 0 || !BankManager().IsBankLoaded(bank)) return;
  const bool player = f.driver && f.driver == svc::Peds().PlayerPedEntity();
  // A top speed of 0 gives a ratio of 0 and avoids the division.
  const float ratio = f.maxSpeed > 0.0f ? std::fabs(f.forwardSpeed) / f.maxSpeed : 0.0f;
  const float s = std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) : 0.0f;
  const float throttle = std::isfinite(f.throttle) ? std::min(std::fabs(f.throttle), 1.0f) : 0.0f;
  if (!f.driver) {
    // Stopping the loops makes this test fail on the next update, so the stop sound plays once per
    // shutdown.
    if (Playing(idle) || Playing(engine)) {
      StopHeld(idle);
      StopHeld(engine);
      StopHeld(burnOut);
      StopHeld(skidTurn);
      SFXItemHandle::Set(&stopStart,
                         cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("K1_EngStop"),
                                                   &position, kEngineCurve, &position, 0, 0, 0, 0,
                                                   nullptr, nullptr, 6, true, 1.0f));
    }
    // Zero means no start is planned, so the next player to get in draws a new delay.
    kartStart = 0;
    return;
  }
  if (!Playing(idle) && !Playing(engine)) {
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    // The player's engine starts up to 500 ms late, and until then the method returns without
    // loops. Other drivers' karts start at once.
    if (player && kartStart == 0) kartStart = now + static_cast<uint32_t>(RandomInRange(0, 500));
    if (player && now < kartStart) return;
    SFXItemHandle::Set(&stopStart,
                       cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("K1_EngStart"),
                                                 &position, kEngineCurve, &position, 0, 0, 0, 0,
                                                 nullptr, nullptr, 6, true, 1.0f));
  }
  // Another driver's kart draws a new offset on each update. enginePitch follows by at most 50 at
  // a time, so the sound wanders instead of jumping.
  if (!player) pitchOffset = RandomInRange(-175, 175);
  // Starting the burn-out takes a throttle above 0.8 at no more than 8 percent of top speed; once
  // it plays, a throttle above 0.2 keeps it going at whatever speed.
  if (player && ((s > 0.0f && s <= 0.08f && !Playing(burnOut) && throttle > 0.8f) ||
                 (Playing(burnOut) && throttle > 0.2f)))
    cSNDAudioManager::PlayLoop3D(&burnOut, cSNDAudioManager::GetSoundId("TireBurnOut"), position,
                                 kEngineCurve, Category4(throttle * 1024.0f), 0, false, false);
  const KartEngine k = KartEngineAt(s, throttle, player, player ? 0 : pitchOffset);
  // Engine volume and pitch are stepped, while the idle takes its target directly.
  volumes[1] = StepToward(volumes[1], k.engineVolume, 100);
  enginePitch = StepToward(enginePitch, k.enginePitch, 50);
  const int32_t level =
      Category4(static_cast<float>(VolumeTable::GetVolume(lastDistance, kEngineCurve)));
  // Scales the distance level by the engine's own 0 to 1,024: a level of 512 and a volume of 800
  // give 400.
  cSNDAudioManager::PlayLoop3D(&idle, cSNDAudioManager::GetSoundId("K1_EngIdle"), position,
                               kEngineCurve, level * k.idleVolume / 1024, k.idlePitch, false, true);
  cSNDAudioManager::PlayLoop3D(
      &engine, cSNDAudioManager::GetSoundId(player ? "K1_EngMed" : "K1_EngFst"), position,
      kEngineCurve, level * volumes[1] / 1024, enginePitch, false, true);
  if (player) {
    // Loudness needs both steering and speed: half steer at 0.7 of top speed gives 358 before the
    // category level, with a pitch of about 250. A kart standing still with the wheel turned is
    // silent.
    const float steer = std::isfinite(f.steer) ? std::min(std::fabs(f.steer), 1.0f) : 0.0f;
    cSNDAudioManager::PlayLoop3D(
        &skidTurn, cSNDAudioManager::GetSoundId("TireTurns"), position, kEngineCurve,
        Category4(steer * s * 1024.0f),
        static_cast<int32_t>(std::fabs(s - 0.2f) * 800.0f - 300.0f * steer), false, false);
  }
  UpdateSkid(f, s);
  // Each wheel remembers its last surface, so a kerb sounds when it is reached and not while
  // rolling along it. OnCollision reads a null partner with strength 0 as a kerb.
  for (int w = 0; w < 4; ++w) {
    const int32_t surface = f.surfaces[w];
    if (surface == wheelSurfaces[w]) continue;
    wheelSurfaces[w] = surface;
    if (surface == 1 || surface == 6 || surface == 7 || surface == 9) OnCollision(nullptr, 0.0f);
  }
}

// Here engine holds the forward loop, oneShot the reverse loop, special the munching and stopStart
// the sounds between states. idleId serves as the started flag: -1 means the next driver at rest
// hears the start sound first.
void VehicleSound::UpdateMowerEngine(const VehicleSoundFacts& f) {
  if (bank >= 0) BankManager().RequestBankFor(bank, kBankHoldMs, false);
  if (bank < 0 || !BankManager().IsBankLoaded(bank)) return;
  const auto once = [this](SFXItemHandle& h, const char* cue) {
    SFXItemHandle::Set(
        &h, cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(cue), &position, kEngineCurve,
                                      &position, 0, 0, 0, 0, nullptr, nullptr, 6, true, 1.0f));
  };
  if (!f.driver) {
    // True on the first update after the driver has left, so the stop sound is not repeated.
    if (Playing(idle) || Playing(engine)) {
      StopHeld(idle);
      StopHeld(engine);
      StopHeld(oneShot);
      once(stopStart, "EngineStop");
    }
    idleId = -1;  // the next driver starts it again
    return;
  }
  const int32_t level =
      Category4(static_cast<float>(VolumeTable::GetVolume(lastDistance, kEngineCurve)));
  constexpr int32_t kLawnMowingKind = 11;
  const float cut = svc::Minigames().MowerCutAmount();
  const float speed = std::isfinite(f.speed2D) ? f.speed2D : 0.0f;
  const int32_t munch = cSNDAudioManager::GetSoundId("MunchLoop");
  // Munching needs the running mowing minigame, a cut amount above 0.2 and movement; the squared
  // speed limit is a speed of about 0.007 in either direction.
  if (svc::Minigames().MinigameActive() &&
      svc::Minigames().CurrentMinigameKind() == kLawnMowingKind && cut > 0.2f &&
      speed * speed > 0.00005f) {
    // Cleared while cutting, so the next gap begins its fade from the full level.
    specialFadeStart = 0;
    cSNDAudioManager::PlayLoop3D(&special, munch, position, kEngineCurve, level, 0, false, false);
  } else if (Playing(special) && special.Get()->GetSoundId() == munch) {
    // The munch dies away over its fade; left unrefreshed after it, the loop stops.
    const uint32_t now = std::max<uint32_t>(CFrameTimer::m_gameTimeMs, 1);
    if (specialFadeStart == 0) specialFadeStart = now;
    const uint32_t elapsed = now - specialFadeStart;
    if (elapsed < kMunchFadeMs)
      cSNDAudioManager::PlayLoop3D(
          &special, munch, position, kEngineCurve,
          static_cast<int32_t>(int64_t{level} * (kMunchFadeMs - elapsed) / kMunchFadeMs), 0, false,
          false);
  } else {
    specialFadeStart = 0;
  }
  const float throttle = std::isfinite(f.throttle) ? f.throttle : 0.0f;
  // Pulling away counts as started: the engine winds down to its idle after.
  if (throttle > 0.1f || throttle < -0.1f) idleId = cSNDAudioManager::GetSoundId("EngineIdle");
  // Forward and reverse stop each other's loop and return. The loop still playing later tells the
  // off-pedal branch which wind-down to play; throttles within 0.1 of zero count as off the pedal.
  if (throttle > 0.1f) {
    StopHeld(idle);
    StopHeld(oneShot);
    cSNDAudioManager::PlayLoop3D(&engine, cSNDAudioManager::GetSoundId("EngineAccel"), position,
                                 kEngineCurve, level, 0, false, true);
    return;
  }
  if (throttle < -0.1f) {
    StopHeld(idle);
    StopHeld(engine);
    cSNDAudioManager::PlayLoop3D(&oneShot, cSNDAudioManager::GetSoundId("EngineRvsAcel"), position,
                                 kEngineCurve, level, 0, false, true);
    return;
  }
  // Off the pedal: the engine winds down from where it was, else idles.
  if (Playing(engine)) {
    StopHeld(engine);
    once(stopStart, "EngineDecel");
  } else if (Playing(oneShot)) {
    StopHeld(oneShot);
    once(stopStart, "EngineRvrDecel");
  } else if (idleId == -1) {
    once(stopStart, "EngineStart");
    idleId = cSNDAudioManager::GetSoundId("EngineIdle");
  }
  // The idle waits until the start or wind-down sound has ended, so the two do not overlap.
  if (!Playing(stopStart))
    cSNDAudioManager::PlayLoop3D(&idle, idleId, position, kEngineCurve, level, 0, false, true);
}

// Smooths speed and turn first, then computes targets from the smoothed values. stopStart holds
// the accelerating sound, and burnOut the decelerating and off sounds.
void VehicleSound::UpdateScooterEngine(const VehicleSoundFacts& f) {
  if (bank >= 0) BankManager().RequestBankFor(bank, kBankHoldMs, false);
  if (bank < 0 || !BankManager().IsBankLoaded(bank)) return;
  const auto play = [this](SFXItemHandle& h, const char* cue, bool flat) {
    SFXItemHandle::Set(
        &h, cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(cue), &position, kEngineCurve,
                                      &position, 0, 0, 0, 0, nullptr, nullptr, 6, flat, 1.0f));
  };
  const bool player = f.driver && f.driver == svc::Peds().PlayerPedEntity();
  float s = std::isfinite(f.forwardSpeed) ? std::fabs(f.forwardSpeed) / 0.38f : 0.0f;
  // Another rider's scooter reaches full engine at a speed of 0.0475, where the player's needs
  // 0.38.
  if (f.driver && !player) s *= 8.0f;
  s = std::min(s, 1.0f);
  const float turn = std::isfinite(f.yawRate) ? std::clamp(f.yawRate / 0.015f, -1.0f, 1.0f) : 0.0f;
  // Rest to full speed takes at least ten updates, and straight ahead to full turn at least five.
  scooterSpeed = std::clamp(s, scooterSpeed - 0.1f, scooterSpeed + 0.1f);
  scooterTurn = std::clamp(turn, scooterTurn - 0.2f, scooterTurn + 0.2f);
  const float S = scooterSpeed;
  const float T = scooterTurn;
  const float throttle = std::isfinite(f.throttle) ? f.throttle : 0.0f;
  const ScooterEngine k = ScooterEngineAt(S, T, throttle, player);
  // Asked for again while the button is held; letting go leaves the horn loop to run out.
  if (player && GetPadButtonValue(8, 0) > 0.1f)
    cSNDAudioManager::PlayLoop3D(&third, cSNDAudioManager::GetSoundId("ScooterHorn"), position,
                                 kEngineCurve, Category4(1024.0f), 0, false, false);
  // Stepped before the driver test, so the volumes keep following the scooter while it rolls
  // empty.
  volumes[0] = StepToward(volumes[0], k.idleVolume, 80);
  volumes[1] = StepToward(volumes[1], k.engineVolume, 80);
  if (!f.driver) {
    // Nobody aboard: the loops are not asked for again and die; the engine is heard going off.
    if ((Playing(idle) || Playing(engine)) && !Playing(burnOut)) play(burnOut, "ScootOff", true);
    return;
  }
  if (!Playing(idle) && !Playing(engine)) play(burnOut, "ScootOff", true);
  const int32_t level =
      Category4(static_cast<float>(VolumeTable::GetVolume(lastDistance, kEngineCurve)));
  cSNDAudioManager::PlayLoop3D(&idle, cSNDAudioManager::GetSoundId("ScootIdle"), position,
                               kEngineCurve, level * volumes[0] / 1024, k.idlePitch, false, true);
  cSNDAudioManager::PlayLoop3D(&engine, cSNDAudioManager::GetSoundId("ScootEngine"), position,
                               kEngineCurve, level * volumes[1] / 1024, k.enginePitch, false, true);
  // Turning, pedal and skid sounds below belong to the player's scooter alone.
  if (!player) return;
  // The turn loop gives way to braking, and the sign of T picks the right or left cue.
  if (std::fabs(T) > 0.01f && f.brake < 0.05f)
    cSNDAudioManager::PlayLoop3D(
        &skidTurn, cSNDAudioManager::GetSoundId(T >= 0.0f ? "ScooterTurnR" : "ScooterTurnL"),
        position, kEngineCurve, level * k.turnVolume / 1024, k.turnPitch, false, false);
  if (IsPadButtonBeingPressed(7, 0)) {
    StopHeld(burnOut);
    if (!stopStart.Get()) play(stopStart, "ScootAcel", false);
    // Renewed on each pass through this branch, so the held sound rises with speed from -300 at
    // rest to 200 at full speed.
    if (SFXItem* item = stopStart.Get()) SetHeldPitch(item, 500.0f * S - 300.0f);
  } else if (IsPadButtonBeingReleased(7, 0)) {
    StopHeld(stopStart);
    // Letting go at three quarters of full speed or more plays no slowing-down sound.
    if (!burnOut.Get() && S < 0.75f) play(burnOut, "ScootDecel", false);
    if (SFXItem* item = burnOut.Get()) SetHeldPitch(item, 500.0f * S);
  }
  UpdateSkid(f, S);
}

// Mixes the arcade cars without position: the player's car at full scale, the others by their
// distance from it. The rest is the passing sound for the others and the pedal loop for the
// player.
void VehicleSound::UpdateArcadeEngine(const VehicleSoundFacts& f) {
  if (!svc::Peds().PlayerInVehicle()) return;
  CEntity* mine = svc::Peds().PedVehicle(svc::Peds().PlayerPed());
  VehicleSoundFacts own;
  const bool haveOwn = mine && svc::Vehicles().SoundFacts(mine, own);
  const bool player = mine == vehicle;
  const float ratio = f.maxSpeed > 0.0f ? std::fabs(f.forwardSpeed) / f.maxSpeed : 0.0f;
  const ArcadeEngine k = ArcadeEngineAt(ratio, f.throttle);
  const CVector toMine = haveOwn ? position - mine->GetPosition() : CVector();
  // Height is left out, and the distance runs from the player's car and not from the listener.
  const float apart = std::sqrt(toMine.x * toMine.x + toMine.y * toMine.y);
  float scale = 1024.0f;
  if (!player) scale = haveOwn ? static_cast<float>(VolumeTable::GetVolume(apart, 1)) : 0.0f;
  RaceStanding race;
  const bool finished = svc::Minigames().GetRaceStanding(race) && race.playerFinished;
  const bool reversing = f.forwardSpeed < 0.0f && f.brake > 0.0f;
  // Mutes the targets and not the loops, so reversing or finishing fades a full engine out over 16
  // updates of 64.
  const float mute = reversing || finished ? 0.0f : 1.0f;
  volumes[0] = StepToward(volumes[0], static_cast<int32_t>(k.idleVolume * scale * mute), 64);
  volumes[1] = StepToward(volumes[1], static_cast<int32_t>(k.cruiseVolume * scale * mute), 64);
  idlePitch = StepToward(idlePitch, k.idlePitch, 50);
  enginePitch = StepToward(enginePitch, k.cruisePitch, 50);
  // A flat loop, since the distance is already in the volume.
  cSNDAudioManager::PlayLoop2D(&idle, cSNDAudioManager::GetSoundId("ArcEngine_Idle"), 0, 0,
                               Category4(static_cast<float>(volumes[0])), idlePitch);
  cSNDAudioManager::PlayLoop2D(&engine, cSNDAudioManager::GetSoundId("ArcEngine_Crz"), 0, 0,
                               Category4(static_cast<float>(volumes[1])), enginePitch);
  if (!player) {
    // Checked before the side is stored, so passSide keeps its value while the car is far away or
    // a passing sound still plays.
    if (!haveOwn || Playing(special) || !(apart < 8.0f) || !(f.maxSpeed > 0.0f)) return;
    const CVector rel(f.velocity[0] - own.velocity[0], f.velocity[1] - own.velocity[1],
                      f.velocity[2] - own.velocity[2]);
    // A sixth of the top speed counts as a full-speed pass; faster ones are capped at a ratio of
    // 1.
    const float cap = f.maxSpeed / 6.0f;
    const float passRatio = std::min(rel.Magnitude(), cap) / cap;
    // Passing: the player's car changes sides against the closing velocity.
    const float side = toMine.x * rel.x + toMine.y * rel.y;
    // The product is negative while the cars close in and positive once they part, so a change of
    // sign marks the nearest point. A stored 0 means there is no earlier reading to compare with.
    const bool passed =
        passSide != 0.0f && std::isfinite(side) && (side > 0.0f) != (passSide > 0.0f);
    passSide = std::isfinite(side) ? side : 0.0f;
    if (passRatio > 0.15f && passed) {
      SFXItemHandle::Set(
          &special, cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("PassbyeZoom"), nullptr,
                                              0, nullptr, 0, 0, 0, 0, nullptr, nullptr, 4, true,
                                              static_cast<float>(Category4(1024.0f)) / 1024.0f));
      // A pass at the least ratio sounds at about -400 and a full-speed one at 280.
      if (SFXItem* item = special.Get()) SetHeldPitch(item, (passRatio - 0.15f) * 800.0f - 400.0f);
    }
    return;
  }
  // The player's own car returns no passing sound, so its record can use the same handle for the
  // pedal loop.
  if (finished || !std::isfinite(f.throttle) || f.throttle == 0.0f) return;
  cSNDAudioManager::PlayLoop2D(
      &special, cSNDAudioManager::GetSoundId(f.throttle > 0.0f ? "AcclButton" : "RevrsButton"), 0,
      0, Category4(1024.0f), f.throttle > 0.0f ? k.cruisePitch : 0);
}

void VehicleSound::UpdateSkid(const VehicleSoundFacts& f, float ratio) {
  if (f.type == 8) {
    // The scooter's skid is a one-shot that follows the scooter's speed.
    if (f.brake > 0.0f && f.forwardSpeed > 0.02f && !Playing(oneShot))
      SFXItemHandle::Set(
          &oneShot, cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("TireTurns"), &position,
                                              kEngineCurve, &position, 0, 0, 0, 0,
                                              VehicleSkidCallback, vehicle, 6, true, 1.0f));
    // Called even without braking, because it has to see the brake let go before it can sound
    // again.
    UpdateSkidOneShot(f);
    return;
  }
  // The kart's brake skid sits in the third handle: the turn loop holds the skid/turn one.
  if (f.wheelsOnGround >= 4 && f.brake > 0.0f && f.forwardSpeed > 0.02f)
    cSNDAudioManager::PlayLoop3D(&third, cSNDAudioManager::GetSoundId("TireBrakeSkid"), position, 3,
                                 Category4(ratio * 1024.0f), 0, false, false);
  else
    StopHeld(third);
}

// Sounds at the moment the brake goes on, not while it is held.
void VehicleSound::UpdateSkidOneShot(const VehicleSoundFacts& f) {
  const bool braking = f.brake > 0.0f;
  if (braking && !braked && f.wheelsOnGround > 0)
    cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("TireBrakeSkid"), &position,
                              kEngineCurve, &position, 0, 0, 0, 0, nullptr, nullptr, 6, true, 1.0f);
  // Stored whether or not a sound was played: braking that began in the air stays silent on
  // landing until the brake is let go.
  braked = braking;
}

// Chooses the impact sound by vehicle type; types other than 6, 7, 8 and 10 make none. Strength is
// brought into 0 to 1 where it is used.
void VehicleSound::OnCollision(CEntity* other, float strength) {
  VehicleSoundFacts f;
  if (!vehicle || !svc::Vehicles().SoundFacts(vehicle, f)) return;
  if (f.type == 6) {
    if (Playing(burnOut)) return;
    // The mower ignores the strength and goes by its own speed, reaching the top volume at about
    // 0.066. One hit has to end before the next can start.
    const float v = std::isfinite(f.speed2D) ? std::fabs(f.speed2D) * 1000.0f * 15.5f : 0.0f;
    SFXItemHandle::Set(
        &burnOut, cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("MowerHit"), &position,
                                            kEngineCurve, &position, 0, 0, 0, 0, nullptr, nullptr,
                                            6, true, static_cast<float>(Category4(v)) / 1024.0f));
    return;
  }
  if (f.type == 8) {
    const float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
    const bool player = f.driver && f.driver == svc::Peds().PlayerPedEntity();
    // A scooter nearly at rest uses a fixed 700 in place of the strength, so being run into is
    // heard however weak the blow.
    const float stopped =
        std::isfinite(f.forwardSpeed) && std::fabs(f.forwardSpeed) > 0.02f ? s * 1024.0f : 700.0f;
    // Another's scooter fades with distance; the player's is heard at its strength.
    const float level =
        player ? 1024.0f
               : static_cast<float>(VolumeTable::GetVolume(
                     (cSNDAudioManager::GetListenerPosition() - position).Magnitude(), 4));
    // Two 0 to 1,024 factors are multiplied and brought back to 0 to 1: 512 and 512 give 0.25.
    cSNDAudioManager::PlaySFX(
        cSNDAudioManager::GetSoundId(ScooterImpactCue(s, f.inWater != 0, other && other->IsPed())),
        &position, kEngineCurve, &position, 0, 0, 0, 0, nullptr, nullptr, 6, true,
        level * stopped / (1024.0f * 1024.0f));
    return;
  }
  if (f.type == 10) {
    const bool player =
        svc::Peds().PlayerInVehicle() && svc::Peds().PedVehicle(svc::Peds().PlayerPed()) == vehicle;
    if (!player) return;
    const float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    if (!(other && other->IsVehicle())) {
      // Bumps against anything but a vehicle sound at most once in 500 ms; hits on vehicles are
      // not held back and leave the timer alone. Zero means no bump yet.
      if (lastBump != 0 && now - lastBump < 500) return;
      lastBump = now;
    }
    // Heard without position, at the impact's strength.
    SFXItem* item = cSNDAudioManager::PlaySFX(
        cSNDAudioManager::GetSoundId(other && other->IsVehicle() ? "MetalBangs" : "CurbBump"),
        nullptr, 0, nullptr, 0, 0, 0, 0, nullptr, nullptr, 6, true, s);
    if (item) item->SetVolume(Category4(s * 1024.0f));
    return;
  }
  if (f.type != 7) return;
  float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
  const char* cue = "CartDmge";
  if (!other && s == 0.0f) {
    // A kerb under a wheel: as loud as the kart is fast.
    cue = "CurbHit";
    s = f.maxSpeed > 0.0f ? std::clamp(std::fabs(f.forwardSpeed) / f.maxSpeed, 0.0f, 1.0f) : 0.0f;
  } else if (s > 0.8f && !(other && other->IsPed())) {
    // A hit above 0.8 is a crash unless it struck a ped, which keeps the damage cue.
    cue = "CartCrash";
  }
  const bool player = f.driver && f.driver == svc::Peds().PlayerPedEntity();
  // The player hears the impact without position, at its strength.
  SFXItem* item =
      cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(cue), player ? nullptr : &position,
                                kEngineCurve, nullptr, 0, 0, 0, 0, nullptr, nullptr, 6, true, s);
  if (item && player) item->SetVolume(Category4(s * 1024.0f));
}

// Takes a physical impact to the vehicle's record, if it has one; bumps are ignored.
void VehicleCollisionSound(CEntity* vehicle, CEntity* other, float impulse, bool bump) {
  if (bump || !vehicle) return;
  VehicleSound* r = CarSoundManager::Get().FindVehicle(vehicle);
  if (!r) return;
  // An impulse of 50 gives 0.5, and 100 or more gives 1. Zero is not passed on, since OnCollision
  // would take it with a null partner for a kerb.
  const float strength = std::isfinite(impulse) ? std::clamp(impulse / 100.0f, 0.0f, 1.0f) : 0.0f;
  if (strength > 0.0f) r->OnCollision(other, strength);
}

void VehicleSound::Update() {
  VehicleSoundFacts f;
  if (!vehicle || !vehicle->IsVehicle() || !svc::Vehicles().SoundFacts(vehicle, f)) return;
  position = vehicle->GetPosition();
  // The kart, mower and scooter return before the shared engine bank is asked for, because they
  // play from their own banks. Each stores the distance first, as its engine method reads it.
  if (f.type == 7) {
    lastDistance = (cSNDAudioManager::GetListenerPosition() - position).Magnitude();
    UpdateKartEngine(f);
    return;
  }
  if (f.type == 6) {
    lastDistance = (cSNDAudioManager::GetListenerPosition() - position).Magnitude();
    UpdateMowerEngine(f);
    return;
  }
  if (f.type == 8) {
    lastDistance = (cSNDAudioManager::GetListenerPosition() - position).Magnitude();
    UpdateScooterEngine(f);
    return;
  }
  Request(kEngineBank);
  const float distance = (cSNDAudioManager::GetListenerPosition() - position).Magnitude();
  const float change = lastDistance - distance;
  lastDistance = distance;
  // A bank found in Setup means the bulldozer at this point; without one the type separates arcade
  // cars from the rest.
  if (bank < 0 && f.type == 10)
    UpdateArcadeEngine(f);
  else if (bank < 0)
    UpdateCarEngine(f, change);
  else
    UpdateDozer(f);
}

// Setup resets just the cue ids, volumes and revs, so the state of the kart, scooter and arcade
// engines is cleared here before the record serves another vehicle.
void VehicleSound::Release() {
  for (SFXItemHandle* h :
       {&idle, &engine, &stopStart, &special, &skidTurn, &burnOut, &third, &oneShot})
    StopHeld(*h);
  Hold(&vehicle, nullptr);
  lastRevs = peakRevs = -1.0f;
  // Has to run before bank is cleared, and only for a bank that Setup loaded, so that loads and
  // unloads stay paired.
  if (bank >= 0 && bankLoaded) BankManager().UnloadManualBank(bank, true, true);
  bank = -1;
  bankLoaded = false;
  if (tookBikeBanks)
    for (const char* name : kBikeBanks) Request(name);
  tookBikeBanks = false;
  idleId = cruiseId = -1;
  volumes[0] = volumes[1] = volumes[2] = 0;
  enginePitch = pitchOffset = 0;
  kartStart = 0;
  scooterSpeed = scooterTurn = 0.0f;
  idlePitch = 0;
  passSide = 0.0f;
  lastBump = 0;
  braked = false;
  // No wheel reports -1, so the next vehicle's first surface counts as a change.
  for (int32_t& w : wheelSurfaces) w = -1;
  // Marks the record free: the search for a free one wants a negative slot as well as no vehicle.
  slot = -1;
}

// Forgets the sounds and the bank without stopping or unloading them, and does not ask for the
// bike banks again.
void VehicleSound::Drop() {
  for (SFXItemHandle* h :
       {&idle, &engine, &stopStart, &special, &skidTurn, &burnOut, &third, &oneShot})
    h->Clear();
  Hold(&vehicle, nullptr);
  bank = -1;
  bankLoaded = tookBikeBanks = false;
  slot = -1;
}

// ---- the manager ----

CarSoundManager& CarSoundManager::Get() {
  static CarSoundManager m;
  return m;
}

int32_t CarSoundManager::FindFreeVehicleSound() {
  // The hint is checked before use and then dropped, whether it was good or not; the search below
  // takes over.
  if (m_free >= 0 && m_free < kCarSoundRecords && !m_records[m_free].vehicle &&
      m_records[m_free].slot < 0) {
    const int32_t i = m_free;
    m_free = -1;
    return i;
  }
  m_free = -1;
  for (int32_t i = 0; i < kCarSoundRecords; ++i)
    if (!m_records[i].vehicle && m_records[i].slot < 0) return i;
  return -1;
}

VehicleSound* CarSoundManager::FindVehicle(const CEntity* vehicle) {
  if (!vehicle) return nullptr;
  for (VehicleSound& r : m_records)
    if (r.vehicle == vehicle) return &r;
  return nullptr;
}

void CarSoundManager::AddVehicle(CEntity* vehicle) {
  // Adding a vehicle twice keeps the first record. With no record free the vehicle simply stays
  // without sounds.
  if (!vehicle || FindVehicle(vehicle)) return;
  const int32_t i = FindFreeVehicleSound();
  if (i >= 0) m_records[i].Setup(vehicle, i);
}

void CarSoundManager::StopVehicle(const CEntity* vehicle) {
  for (int32_t i = 0; i < kCarSoundRecords; ++i) {
    // A null argument would otherwise match the empty records.
    if (!vehicle || m_records[i].vehicle != vehicle) continue;
    m_records[i].Release();
    m_free = i;
  }
}

void CarSoundManager::StopAll() {
  for (VehicleSound& r : m_records)
    if (r.slot >= 0) r.Release();
}

void CarSoundManager::Update() {
  for (VehicleSound& r : m_records) {
    if (r.vehicle)
      r.Update();
    else if (r.slot >= 0)
      r.Release();
  }
}

void CarSoundManager::Destroy() {
  for (VehicleSound& r : m_records) r.Drop();
  // No hint is left, so the next vehicle gets the first free record.
  m_free = -1;
}

int32_t CarSoundManager::Attached() const {
  int32_t n = 0;
  for (const VehicleSound& r : m_records) n += r.vehicle ? 1 : 0;
  return n;
}
