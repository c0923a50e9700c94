/*
 * Turns a bike's reported movement into cues, volumes and pitches. BikeSoundManager::Update walks
 * the records; one with a bike reads new facts, copies the position, refreshes the rolling loop,
 * then looks for take-offs, pedal changes and the player's wheel bumps. A loop lasts only while it
 * is asked for again, so an early return lets it run out. The surface choice has to come before
 * the pedal step, which reads the inWater flag it sets. Skids enter through PlayBikeSkid and,
 * scooters apart, need a record that AddBike attached.
 */
#include "audio/bike_sounds.h"

#include <algorithm>
#include <cmath>

#include "app/core/pad.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/volume_rules.h"
#include "audio/xact/speaker_levels.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"

// Indexed by the distance cut to a whole number: 20.7 reads entry 20, 759, and 26 reads 512, half
// of the top level. The last entry, 50, is 0, so the sound has faded out before the range check
// cuts it.
const int32_t kBikeDistanceVolume[kBikeDistanceVolumes] = {
    1024, 1024, 1024, 1024, 1024, 1018, 1014, 1014, 1014, 1007, 1004, 1000, 997, 986, 972, 965, 934,
    890,  846,  802,  759,  716,  674,  632,  591,  551,  512,  474,  437,  401, 366, 332, 300, 269,
    240,  212,  185,  160,  137,  116,  96,   78,   62,   47,   35,   24,   16,  9,   4,   1,   0};

namespace {
constexpr int32_t kCategory = 6;
constexpr int32_t kVolumeCategory = 4;
constexpr int32_t kBmxArea = 62;
constexpr int32_t kWaterSurface = 30;
constexpr int32_t kBrakeButton = 6;
constexpr const char* kBikeBanks[2] = {"VEHICLES\\BikeBnkA.bnk", "VEHICLES\\BikeBnkB.bnk"};
constexpr const char* kSkateBank = "vehicles\\skatebrd.bnk";

uint8_t g_bumpSurfaces[2] = {};

// The slot's address is what gets registered, so the old registration goes first and the slot must
// not move while it holds an entity. If the entity refuses the reference, the slot stays null.
void Hold(CEntity** slot, CEntity* e) {
  if (*slot) (*slot)->RemoveSafeReference(slot);
  *slot = nullptr;
  if (e && e->AddSafeReference(slot)) *slot = e;
}

void StopHeld(SFXItemHandle& h) {
  if (SFXItem* item = h.Get()) item->Stop();
  h.Clear();
}

// The null test keeps a bike without a rider from matching when there is no player ped either.
bool IsPlayer(const CEntity* e) { return e && e == svc::Peds().PlayerPedEntity(); }

bool IsBumpSurface(int32_t s) { return s == 1 || s == 6 || s == 7 || s == 9; }

int32_t Id(const char* cue) { return cSNDAudioManager::GetSoundId(cue); }

SFXItem* PlayAt(const char* cue, CVector* at, int32_t curve, int32_t e0, int32_t m1, int32_t m2,
                int32_t m3, SFXUpdateCallback callback, CEntity* entity) {
  return cSNDAudioManager::PlaySFX(Id(cue), at, curve, at, e0, m1, m2, m3, callback, entity,
                                   kCategory, true, 1.0f);
}
}  // namespace

int32_t BikeDistanceVolumeAt(float distance) {
  // Written as a negated test so that a distance that is not a number fails it too; the cast below
  // then stays within 0 to 50.
  if (!(distance >= 0.0f) || distance >= static_cast<float>(kBikeDistanceVolumes)) return 0;
  return kBikeDistanceVolume[static_cast<int32_t>(distance)];
}

float BikeSpeedFactor(const VehicleSoundFacts& f) {
  // Negated so that a step length that is not a number also counts as standing still.
  if (!(f.movedDistance >= 0.03f)) return 0.0f;
  const float a = std::fabs(f.forwardSpeed) / 0.37f;
  // Two straight pieces that meet at 0.75: a forward speed of 0.0925 gives a = 0.25 and 0.375,
  // 0.185 gives 0.75, and 0.37 gives 1. Water multiplies by 4 before the cap, so a slow bike in
  // water soon reaches 1.
  float b = a < 0.5f ? 1.5f * a : 0.75f + (a - 0.5f) * 2.0f * 0.25f;
  if (f.inWater == 1) b *= 4.0f;
  return std::isfinite(b) ? std::min(b, 1.0f) : 0.0f;
}

int32_t BikeSkidVolume(float k) {
  return ShapeBikeSkidVolume(
      static_cast<int32_t>(ApplyCategoryVolume(kFullVolume, kVolumeCategory) * k));
}

// The two raised ranges nearly join: 49 becomes 588 and 50 becomes 600. Zero stays zero, so a
// silent skid is not made audible.
int32_t ShapeBikeSkidVolume(int32_t v) {
  if (v < 50)
    v *= 12;
  else if (v < 600)
    v = 600;
  return v;
}

// Surface 0 is not a bump surface, so the first bump surface met after this counts as a change.
void ResetBikeBumpSurfaces() { g_bumpSurfaces[0] = g_bumpSurfaces[1] = 0; }

// ---- one bike ----

void BikeSound::Attach(CEntity* b, int32_t index) {
  if (!b || index < 0) return;
  slot = index;
  Hold(&bike, b);
  pedalState = -1;
  lastSurface = -1;
  takeOffs = 0;
  // This first update fills the position and may start the sounds. The distance and the ground
  // flag are reset after it because Update writes both: the next one then measures no Doppler
  // change and sees a bike on its wheels as landing.
  Update();
  previousDistance = -1.0f;
  onGround = false;
}

void BikeSound::Release() {
  StopHeld(pedal);
  StopHeld(rolling);
  StopHeld(skid);
  Hold(&bike, nullptr);
  pedalState = -1;
  slot = -1;
}

void BikeSound::Drop() {
  pedal.Clear();
  rolling.Clear();
  skid.Clear();
  Hold(&bike, nullptr);
  pedalState = -1;
  slot = -1;
}

const char* BikeSound::ChooseSurfaceSound(const VehicleSoundFacts& f) {
  int32_t surface = f.surfaces[0];
  inWater = f.inWater == 1;
  // Water overrides the surface under the wheel and returns before the season is asked for. Winter
  // changes grass and the default road cue; the other surfaces keep theirs.
  if (inWater) surface = kWaterSurface;
  lastSurface = surface;
  if (inWater) return "BIKE_WATER";
  const bool winter = svc::Gameplay().IsWinterOutdoors();
  switch (surface) {
    case 2:
    case 4:
    case 5:
      return "BIKE_GRAVEL";
    case 3:
      return winter ? "BIKE_SNOW" : "BIKE_GRASS";
    case 8:
      return "BIKE_CEMSTAIR";
    case 19:
    case 56:
      return "BIKE_METAL";
    case 27:
      return "BIKE_SAND";
    case 34:
    case 43:
      return "BIKE_WOOD";
    case 35:
    case 59:
      return "BIKE_TRAINTRACK";
    default:
      return winter ? "BIKE_ICE" : "BIKE_ROAD";
  }
}

// Works out the state to sound, which can differ from the reported one, and compares it with the
// last one stored. The caller starts or stops the held sound; this plays just the extra engage or
// disengage click.
BikePedalChange BikeSound::UpdatePedalState(const VehicleSoundFacts& f, bool riderIsPlayer) {
  BikePedalChange out;
  int32_t a = f.pedalState;
  const float v = std::fabs(f.forwardSpeed);
  if (riderIsPlayer && ((a >= 1 && a <= 4) || a > 7) && GetPadButtonValue(kBrakeButton, 0) > 0.1f &&
      f.forwardSpeed > 0.1f && f.wheelsOnGround > 0)
    a = 1;
  // Coasting at a standstill is treated as state 1, whose cue is null at such speeds, so a stopped
  // bike is silent.
  if (a == 0 && v < 0.02f) a = 1;
  if (a == pedalState) return out;
  const char* cue = nullptr;
  const char* extra = nullptr;
  switch (a) {
    case 0:
      cue = v > 0.02f ? "CoastSlow" : nullptr;
      break;
    case 1:
      // inWater comes from this update's surface choice, or is false in the air.
      cue = v > 0.02f && !inWater ? "Brake" : nullptr;
      break;
    case 2:
      cue = "CoastFast";
      extra = "Disengage";
      break;
    case 3:
      cue = "CrankReg";
      extra = "Engage";
      break;
    case 4:
      cue = "CrankFast";
      break;
    case 5:
    case 7:
      cue = "CoastFast";
      break;
    case 6:
      cue = "CrankReg";
      break;
    default:
      break;
  }
  // A record just attached to a bike that is already braking on the move stores the reported state
  // and plays nothing, so no brake sound marks the attaching itself.
  if (a == 1 && v > 0.02f && pedalState == -1) {
    pedalState = f.pedalState;
    return out;
  }
  if (extra) PlayAt(extra, &position, 2, 60, 60, 127, 127, nullptr, nullptr);
  pedalState = a;
  // Changed with a null cue tells Update to stop the held pedal sound and start nothing.
  out.changed = true;
  out.state = a;
  out.cue = cue;
  return out;
}

void BikeSound::UpdateBump(const VehicleSoundFacts& f) {
  for (int w = 0; w < 2; ++w) {
    const uint8_t s = f.surfaces[w];
    if (s == g_bumpSurfaces[w]) continue;
    // Stored before the tests, so leaving a bump surface is remembered and coming back to it
    // sounds again. Going straight from one bump surface to another sounds too.
    g_bumpSurfaces[w] = s;
    if (!IsBumpSurface(s) || !cSNDAudioManager::Queue()) continue;
    SFXPlayParams p;
    // A speed of 0.2 gives half of the full volume and 0.4 gives all of it.
    p.volume = static_cast<int32_t>(std::fabs(f.forwardSpeed) * 2.5f * kFullVolume);
    p.position = position;
    p.pan = GetPanAngle(position);
    p.flags = kPlayVolumeGiven | kPlayPositionGiven | kPlayPanGiven;
    cSNDAudioManager::Queue()->Create3D(Id("BikeBump"), p, &position, nullptr, nullptr, 1,
                                        kCategory);
  }
}

void BikeSound::Update() {
  VehicleSoundFacts f;
  if (!bike || !svc::Vehicles().SoundFacts(bike, f)) return;
  position = bike->GetPosition();
  const int32_t curve = 2;
  const bool player = IsPlayer(f.driver);
  cSNDBankManager& banks = BankManager();
  if (player && cSNDBankManager::GameAreaCode() != kBmxArea) {
    const int32_t skate = banks.FindBankByFileName(kSkateBank);
    if (skate >= 0 && banks.IsBankLoaded(skate)) banks.ReleaseTimedBank(skate);
    for (const char* name : kBikeBanks) {
      const int32_t bank = banks.FindBankByFileName(name);
      if (bank >= 0) banks.RequestBankFor(bank, 6000, false);
    }
  }
  const float distance = (cSNDAudioManager::GetListenerPosition() - position).Magnitude();
  // Past the curve's cut-off, or with a distance that is not a number, the rolling loop is not
  // refreshed and runs out.
  if (!(distance <= static_cast<float>(VolumeTable::GetCutOff(curve)))) return;
  const bool groundNow = f.wheelsOnGround > 0;
  if (previousDistance < 0.0f) previousDistance = distance;
  // Positive while the bike comes closer. A negative stored distance means no earlier measurement,
  // which makes the change 0.
  const float change = previousDistance - distance;
  previousDistance = distance;
  const float s = BikeSpeedFactor(f);

  // At distance 26 with s = 0.5 the player's bike gets 512 * 1.1 * 0.5 = 281 and another's 640.
  // inWater still holds the previous update's answer here, and the cap comes before the category
  // level.
  float v = static_cast<float>(BikeDistanceVolumeAt(distance)) * (player ? 1.1f : 2.5f) * s;
  if (inWater) v *= 6.0f;
  v = ApplyCategoryVolume(std::min(v, static_cast<float>(kFullVolume)), kVolumeCategory);
  // The speed part is neutral at s = 0.65, about 490 at full speed and -910 at rest.
  const int32_t pitch =
      static_cast<int32_t>(PitchValueToSemitones(static_cast<int32_t>((s - 0.65f) * 1400.0f)) +
                           DopplerSemitones(change * 150.0f, cSNDAudioManager::GetFrameSeconds()));

  const char* cue = "CoastAir";
  if (groundNow)
    cue = ChooseSurfaceSound(f);
  else
    inWater = false;
  if (f.driver)
    cSNDAudioManager::PlayLoop3D(&rolling, Id(cue), position, curve, static_cast<int32_t>(v), pitch,
                                 false, true);

  if (groundNow != onGround) {
    if (groundNow) {
      lastSurface = -1;
    } else {
      int32_t mode = -1;
      const bool overhead = svc::Camera().CameraMode(&mode) && mode == 3;
      // The first take-off after attaching is silent but still counted, so later ones can sound
      // the leap.
      if (takeOffs != 0 && !overhead && f.driver)
        PlayAt("Bike_Leap", &position, curve, 60, 60, 127, 127, nullptr, nullptr);
      ++takeOffs;
    }
    onGround = groundNow;
  }

  if (f.driver) {
    const BikePedalChange c = UpdatePedalState(f, player);
    if (c.changed) {
      StopHeld(pedal);
      if (c.cue) {
        // Slow coasting and braking keep the level they start with; the other cues follow the
        // bike's speed through BikePedalCallback.
        const bool callback = c.state != 0 && c.state != 1;
        SFXItemHandle::Set(
            &pedal, PlayAt(c.cue, &position, curve, 0, 0, 0, 0,
                           callback ? BikePedalCallback : nullptr, callback ? bike : nullptr));
      }
    }
  } else {
    StopHeld(pedal);
  }
  if (player) UpdateBump(f);
}

void BikePedalCallback(float distance, float change, CEntity* entity, SFXItem* item) {
  if (!item) return;
  VehicleSoundFacts f;
  if (!entity || !svc::Vehicles().SoundFacts(entity, f) || !f.bike) return;
  // The limit equals the length of the distance table; a distance that is not a number stops the
  // item as well.
  if (!(distance < 51.0f)) {
    item->Stop();
    return;
  }
  const float s = BikeSpeedFactor(f);
  // Bounded because casting a float that does not fit an int32_t is undefined.
  const float c = std::isfinite(change) ? std::clamp(change, -1e6f, 1e6f) : 0.0f;
  const float pitch = PitchValueToSemitones(static_cast<int32_t>(c)) +
                      PitchValueToSemitones(static_cast<int32_t>((s - 0.4f) * 1000.0f));
  // The floor of 200 is applied before the airborne quarter, so a slow bike in the air can drop to
  // 50 before the category level.
  float volume = std::max(static_cast<float>(BikeDistanceVolumeAt(distance)) * s, 200.0f);
  if (f.wheelsOnGround == 0) volume *= 0.25f;
  volume = ApplyCategoryVolume(volume, kVolumeCategory);
  item->PanCues(static_cast<int32_t>(volume), item->StepPan());
  item->SetCuesPitch(pitch);
}

void PlayBikeSkid(CEntity* vehicle, int32_t surface) {
  VehicleSoundFacts f;
  if (!vehicle || !svc::Vehicles().SoundFacts(vehicle, f)) return;
  if (f.type == 8) {
    const bool dirt = (surface >= 2 && surface <= 5) || surface == 27;
    // Heard where it began: the scooter may be gone before the one-shot ends.
    const CVector at = vehicle->GetPosition();
    cSNDAudioManager::PlaySFX(Id(dirt ? "MOTSKID_DIRT" : "MOTSKID_CEMENT"), &at, 0, nullptr, 0, 0,
                              0, 0, nullptr, nullptr, kCategory, true, 1.0f);
    return;
  }
  BikeSound* b = BikeSoundManager::Get().FindBike(vehicle);
  if (!b || surface == 28 || surface == 29 || surface == 61) return;
  const float s = BikeSpeedFactor(f) * 2.5f;
  // Steep up to 0.6, then flatter: a speed factor of 0.1 gives s = 0.25 and k = 0.5, while 0.4
  // gives s = 1 and k = 1. The pitch below runs from -240 to 360 with k.
  const float k = std::min(s < 0.3f ? 2.0f * s : (s - 0.3f) / 0.7f * 0.4f + 0.6f, 1.0f);
  const char* cue = "SKID_CEMENT_NEW";
  if (surface == 2 || surface == 4)
    cue = "SKID_GRAVEL_NEW";
  else if (surface == 3)
    cue = "SKID_GRASS_NEW";
  else if (surface == 27)
    cue = "SKID_SAND_NEW";
  // Skid requests come from outside the record's update, so the copy is refreshed here before the
  // loop uses it.
  b->position = vehicle->GetPosition();
  cSNDAudioManager::PlayLoop3D(&b->skid, Id(cue), b->position, 3, BikeSkidVolume(k),
                               static_cast<int32_t>((k - 0.4f) * 600.0f), false, false);
}

// ---- the manager ----

BikeSoundManager& BikeSoundManager::Get() {
  static BikeSoundManager m;
  return m;
}

int32_t BikeSoundManager::FindFree() {
  if (m_free >= 0) {
    // The hint is taken without looking at the record: StopBike and Destroy set it just after
    // emptying that record, and this call uses it up.
    const int32_t i = m_free;
    m_free = -1;
    return i;
  }
  for (int32_t i = 0; i < kBikeSoundRecords; ++i) {
    const BikeSound& r = m_records[i];
    // A record whose pedal or rolling sound is still held is passed over, since those sounds
    // follow its position.
    if (!r.bike && !r.pedal.Get() && !r.rolling.Get()) return i;
  }
  return -1;
}

// Returns the record's index, the existing one for a bike already attached, -1 when no record is
// free, and 0 for a null bike, missing facts or no rider.
int32_t BikeSoundManager::AddBike(CEntity* b) {
  VehicleSoundFacts f;
  if (!b || !svc::Vehicles().SoundFacts(b, f) || !f.driver) return 0;
  for (int32_t i = 0; i < kBikeSoundRecords; ++i)
    if (m_records[i].bike == b) return i;
  const int32_t i = FindFree();
  if (i < 0) return -1;
  m_records[i].Attach(b, i);
  return i;
}

BikeSound* BikeSoundManager::FindBike(const CEntity* vehicle) {
  if (!vehicle) return nullptr;
  for (BikeSound& r : m_records)
    if (r.bike == vehicle) return &r;
  return nullptr;
}

void BikeSoundManager::StopBike(const CEntity* vehicle) {
  for (int32_t i = 0; i < kBikeSoundRecords; ++i) {
    // Empty records hold a null bike, so a null argument must not be allowed to match them.
    if (!vehicle || m_records[i].bike != vehicle) continue;
    m_records[i].Release();
    m_free = i;
  }
}

void BikeSoundManager::StopAll() {
  for (BikeSound& r : m_records)
    if (r.slot >= 0) r.Release();
}

void BikeSoundManager::Update() {
  for (BikeSound& r : m_records) {
    if (r.bike)
      r.Update();
    else if (r.slot >= 0)
      r.Release();
  }
}

void BikeSoundManager::Destroy() {
  // Drop forgets the handles without stopping the items, unlike StopAll.
  for (BikeSound& r : m_records) r.Drop();
  m_free = 0;
  ResetBikeBumpSurfaces();
}

int32_t BikeSoundManager::Attached() const {
  int32_t n = 0;
  for (const BikeSound& r : m_records) n += r.bike ? 1 : 0;
  return n;
}
