/*
 * Answers the gameplay questions that other subsystems ask through the GameplayService interface.
 * The class keeps no data of its own: calls go on to static managers such as the clock, pickups,
 * statistics, weather and time cycle, with small conversions of type, unit or identifier on the
 * way. Pickup handles are looked up afresh on each call, and a lookup that gives no record is
 * skipped. A few questions pass on to the audio, story and ped services. The sky answers are
 * copied from the time cycle's current set and then whitened during a lightning flash.
 */
#include "gameplay/gameplay_provider.h"

#include "gameplay/chapter_info.h"
#include "gameplay/cheat_codes.h"
#include "gameplay/collectibles.h"
#include "gameplay/game_clock.h"
#include "gameplay/player_items.h"
#include "gameplay/punishment_system.h"
#include "gameplay/pickups.h"
#include "gameplay/script_effects.h"
#include "gameplay/shops.h"
#include "gameplay/snow_tests.h"
#include "gameplay/stats.h"
#include "gameplay/stop_signs.h"
#include "gameplay/surface_table.h"
#include "gameplay/time_cycle.h"
#include "gameplay/weather.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/entities/object.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/simple_model_info.h"
#include "world/streaming/streaming_kinds.h"

// The world's placement files ask:
int32_t GameplayProvider::FindCollectible(uint32_t objectId, bool& available) {
  // The index is returned even when available comes out false, so a caller has to look at both.
  // Available means present and not yet collected.
  const int32_t index = CCollectiblesMgr::FindByObjectId(objectId);
  available = CCollectiblesMgr::IsAvailable(index) && !CCollectiblesMgr::IsCollected(index);
  return index;
}

// The falling leaves ask:
int32_t GameplayProvider::Season() { return CChapterInfo::GetSeason(); }
int32_t GameplayProvider::SoundSeason() { return CChapterInfo::GetSeason(); }

void GameplayProvider::CheckCheatSequences(int padRecord) {
  CheatCodeManager::CheckSequences(padRecord);
}

bool GameplayProvider::FindSnowNear(CPed* ped, float radius, CVector* point) {
  // The leading :: picks the free function; without it the name would find this method again and
  // recurse without end. The same goes for FindSurfaceNear and IsPedOnSnow below.
  return ::FindSnowNear(ped, radius, point);
}
bool GameplayProvider::FindSurfaceNear(CPed* ped, int32_t surface, float radius, CVector* point,
                                       bool requireRoute) {
  return ::FindSurfaceNear(ped, surface, radius, point, requireRoute);
}
bool GameplayProvider::IsPedOnSnow(CPed* ped) { return ::IsPedOnSnow(ped); }

bool GameplayProvider::StopSignCheckVehicle(CEntity* vehicle) {
  return CStopSigns::CheckVehicle(vehicle);
}

void GameplayProvider::AreaEntered(int32_t area) {
  // SetArea takes the daytime flag, while the effects' own Update takes the night-time one, so the
  // two must not be swapped.
  CScriptEffects::SetArea(area, CGameClock::IsDaytime());
}

int32_t GameplayProvider::CurrentChapter() { return CChapterInfo::GetChapter(); }
// The answer is always true, and chapter is written at once, so it must point to real storage.
bool GameplayProvider::CurrentChapterKnown(int32_t* chapter) {
  *chapter = CChapterInfo::GetChapter();
  return true;
}
bool GameplayProvider::IsWinterOutdoors() {
  return CChapterInfo::GetSeason() == CChapterInfo::kWinter && svc::World().CurrentAreaIsExterior();
}
void GameplayProvider::SetWinterModels(bool winter) { CChapterInfo::SetWinter(winter); }

// The base dictionary stands for seasons without a variant of their own.
int32_t GameplayProvider::TxdSlotForSeason(int32_t slot) {
  const int32_t season = CChapterInfo::GetSeason();
  // Seasons 2 and 3 ask for a variant under their own number and the others ask with 0. A negative
  // answer means no variant, and the caller gets its own slot back.
  const int32_t variant = TxdSeasonVariant(slot, season == 2 || season == 3 ? season : 0);
  return variant >= 0 ? variant : slot;
}
void GameplayProvider::SetSeasonalModelTxd(int32_t model, int32_t slot) {
  // A model without a record is skipped. The slot is narrowed to 16 bits on storing, so it has to
  // fit int16_t.
  if (CBaseModelInfo* mi = CModelInfo::GetModelInfo(model))
    mi->txdSlot = static_cast<int16_t>(slot);
}

void GameplayProvider::CollectCollectible(int32_t id) {
  CCollectiblesMgr::CollectByObjectId(static_cast<uint32_t>(id));
}

void GameplayProvider::RemoveCollectible(int32_t id) {
  // The pickups know a collectible by its index in the manager, not by its object id, so the id is
  // translated first.
  CPickups::RemoveCollectiblePickup(CCollectiblesMgr::FindByObjectId(static_cast<uint32_t>(id)));
}

// The object's record holds the pickup list as the attribute sets hand it to the world.
void GameplayProvider::DropPickups(void* list, const CVector& at) {
  // The pointer arrives untyped, so the cast holds only if the caller really passes a
  // PickupListButes. Null means there is nothing to drop.
  if (list) CPickups::DropFromList(*static_cast<const PickupListButes*>(list), at);
}

// The letters are the sound rules', above this layer.
uint8_t GameplayProvider::ParseWeatherMask(const char* text) {
  return svc::Audio().ParseWeatherMask(text);
}

// Only time models keep hours; the range runs over midnight when off is before on.
bool GameplayProvider::TimeModelShown(int32_t model) {
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(model);
  // Unknown models and those of other kinds count as shown. The kind has to be tested before the
  // cast below, which is valid for time models alone.
  if (!mi || mi->kind != kModelInfoTime) return true;
  const auto* t = static_cast<const CTimeModelInfo*>(mi);
  // On at 20 and off at 7 shows the model from 20:00 up to, but not at, 07:00. Equal hours make an
  // empty range, so such a model is never shown.
  return CGameClock::IsTimeInRange(t->GetTimeOn(), 0, t->GetTimeOff(), 0);
}

int32_t GameplayProvider::FindPickups(const CVector& at, float range, ConditionPickupFacts* out,
                                      int32_t max) {
  return CPickups::FindPickupFacts(at, range, out, max);
}

bool GameplayProvider::TimeInRange(int32_t startHour, int32_t startMinute, int32_t endHour,
                                   int32_t endMinute) {
  return CGameClock::IsTimeInRange(startHour, startMinute, endHour, endMinute);
}

int32_t GameplayProvider::ClockDays() { return CGameClock::GetDays(); }
// The clock only runs forward: past 02:00 this is the next day's.
void GameplayProvider::AdvanceClockTo2am() { CGameClock::SetTime(2, 0); }
// Called at 09:00 this advances 480 - 540 + 1440 = 1380 minutes, into the next day; at 08:00 sharp
// it advances none.
void GameplayProvider::SetClockTo8() { CGameClock::SetTime(8, 0); }

// The record lives in the player slot, above this layer.
int32_t GameplayProvider::ErrandCompletions(int32_t errand) {
  return svc::Story().ErrandCompletions(errand);
}
bool GameplayProvider::MiniObjectiveComplete(int32_t objective) {
  return svc::Peds().IsMiniObjectiveComplete(objective);
}
int32_t GameplayProvider::ClassGrade(int32_t grade) { return svc::Peds().ClassGrade(grade); }
int32_t GameplayProvider::ClockHour() { return CGameClock::GetHours(); }
int32_t GameplayProvider::ClockMinute() { return CGameClock::GetMinutes(); }
int32_t GameplayProvider::ClockSecond() { return CGameClock::GetSeconds(); }

// Counts minutes since midnight, the same measure the clock's range test uses: 14:30 gives 14 * 60
// + 30 = 870.
bool GameplayProvider::ClockMinutes(int32_t* minutes) {
  *minutes = CGameClock::GetHours() * 60 + CGameClock::GetMinutes();
  return true;
}

bool GameplayProvider::IsDaytime() { return CGameClock::IsDaytime(); }

void GameplayProvider::StepTravelStats() { CStats::UpdatePlayerTravel(); }

// The distance statistics hold floats; every other one counts whole units.
void GameplayProvider::IncrementStat(int32_t stat, float amount) {
  // Counted statistics lose the fraction in the cast: 2.7 adds 2, and 0.9 adds nothing.
  if (CStats::GetDisplayKind(stat) == kStatDistance)
    CStats::AddStatFloat(stat, amount);
  else
    CStats::IncrementStat(stat, static_cast<int32_t>(amount));
}

// An index outside 0 to kStatCount - 1 gives false and leaves value untouched, so a caller can
// tell a missing statistic from one that is zero. StatFloat keeps the same rule.
bool GameplayProvider::StatInt(int32_t index, int32_t* value) {
  if (index < 0 || index >= kStatCount) return false;
  *value = CStats::GetStatInt(index);
  return true;
}

bool GameplayProvider::StatFloat(int32_t index, float* value) {
  if (index < 0 || index >= kStatCount) return false;
  *value = CStats::GetStatFloat(index);
  return true;
}

void GameplayProvider::SetStatInt(int32_t index, int32_t value) {
  CStats::SetStatInt(index, value);
}
void GameplayProvider::SetStatFloat(int32_t index, float value) {
  CStats::SetStatFloat(index, value);
}
// Unlike IncrementStat, this and AddStatFloat do not look at the statistic's display kind: the
// caller has to pick the one that fits it.
void GameplayProvider::AddStatInt(int32_t index, int32_t amount) {
  CStats::IncrementStat(index, amount);
}
void GameplayProvider::AddStatFloat(int32_t index, float amount) {
  CStats::AddStatFloat(index, amount);
}

bool GameplayProvider::IsItemModel(int32_t model) { return CPlayerItems::IsItemModel(model); }
int32_t GameplayProvider::ItemCount(int32_t model) {
  return static_cast<int32_t>(CPlayerItems::GetCount(model));
}

// The last punishment type is always known: 46 while there is none.
bool GameplayProvider::CurrentPunishmentType(int32_t* type) {
  *type = CPunishmentSystem::LastPunishmentType();
  return true;
}
void GameplayProvider::SetPunishmentScale(float scale) {
  CPunishmentSystem::SetPunishmentScale(scale);
}
// One function supplies all three marks, and its argument does not follow the order of these
// methods: 3 is the maximum, 1 the low threshold and 2 the high one.
int32_t GameplayProvider::TroubleMaximum() { return CPunishmentSystem::AlertLevel(3); }
int32_t GameplayProvider::TroubleLowThreshold() { return CPunishmentSystem::AlertLevel(1); }
int32_t GameplayProvider::TroubleHighThreshold() { return CPunishmentSystem::AlertLevel(2); }
// Finds the type that belongs to the key and stores it as the last punishment type, the value
// CurrentPunishmentType reads back.
void GameplayProvider::NoteOffenceShown(const char* key) {
  CPunishmentSystem::SetLastPunishmentType(CPunishmentSystem::FindCrimeType(key));
}
void GameplayProvider::AnnounceStimulus(CStimulus* stimulus) {
  CPunishmentSystem::OnStimulus(stimulus);
}
// Which ped reports makes no difference here: only the stimulus goes on. It enters as a witness
// report, where AnnounceStimulus enters the stimulus itself.
void GameplayProvider::AuthorityReport(CPed* /*authority*/, CStimulus* stimulus) {
  CPunishmentSystem::OnWitness(stimulus);
}
// A mission's end lets the school rules answer again.
void GameplayProvider::ClearSchoolRuleFlags() {
  CPunishmentSystem::SetDisabled(false);
  CPunishmentSystem::SetRespondToPlayerOnly(false);
}
CPed* GameplayProvider::PursuedPed() { return CPunishmentSystem::MostWanted(); }
void GameplayProvider::RemoveAllPickups() { CPickups::RemoveAll(); }

// An active shop is not enough: only the browsing and question states count as open. The game
// clock stands still while the service answers true here, so a state added to this test also
// freezes time.
bool GameplayProvider::ShopOpen() {
  const int32_t state = CShopManager::GetState();
  return CShopManager::IsActive() && (state == kShopBrowsing || state == kShopQuestion);
}
bool GameplayProvider::InTicketBooth() { return CShopManager::IsInArea50(); }
int32_t GameplayProvider::TicketCount() { return CShopManager::TicketCount(); }
// Tells of an active shop in any state, so it can be 1 while ShopOpen is false.
uint8_t GameplayProvider::ShopFlag() { return CShopManager::IsActive() ? 1 : 0; }
int32_t GameplayProvider::ShopState() { return CShopManager::GetState(); }

// The new pickup's handle is not passed back. A caller that needs it later, to set an owner or
// delete the pickup, has to use DropPropPickup.
void GameplayProvider::CreatePickup(int32_t model, const CVector& at, int32_t flag) {
  CPickups::CreatePickupAt(at.x, at.y, at.z, model, flag != 0, nullptr, nullptr, 0.0f);
}

// Each output pointer may be null when that value is not wanted. Without an object, or without a
// pickup for it, the answer is false and nothing is written.
bool GameplayProvider::PickupOfObject(const CEntity* object, int32_t* handle, int32_t* model,
                                      int32_t* hits) {
  const CPickup* r = object ? CPickups::FindByObject(object) : nullptr;
  if (!r) return false;
  if (handle) *handle = r->handle;
  if (model) *model = r->model;
  if (hits) *hits = r->hits;
  return true;
}

void GameplayProvider::CollectPickup(int32_t handle, CPed* ped) {
  // A handle is not an index: it is first turned into one and then into a record. A null record
  // means there is nothing to collect, and the call does nothing.
  if (CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle)))
    CPickups::Collect(*r, ped, false);
}

int32_t GameplayProvider::DropPropPickup(int32_t model, const CVector& at,
                                         const PickupSettings* settings, int32_t hits) {
  const int32_t handle =
      CPickups::CreatePickupAt(at.x, at.y, at.z, model, true, settings, nullptr, 0.0f);
  // CreatePickupAt has no argument for the hits, so they are written into the record afterwards.
  // The handle is returned whether or not a record was found for it.
  if (CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle))) r->hits = hits;
  return handle;
}

void GameplayProvider::SetPickupOwner(int32_t handle, int32_t scriptId) {
  if (CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle))) r->owner = scriptId;
}

void GameplayProvider::DeletePickup(int32_t handle) { CPickups::RemovePickup(handle, true); }

void GameplayProvider::AnimatePickup(CEntity* object) {
  // The type test must come before the cast, since the caller may pass any entity. Null and
  // entities that are not objects are ignored.
  if (object && object->IsObject()) CPickups::UpdateObject(static_cast<CObject*>(object));
}

float GameplayProvider::AdhesiveLimit(uint8_t surfaceA, uint8_t surfaceB) {
  return CSurfaceTable::GetAdhesiveLimit(surfaceA, surfaceB);
}

float GameplayProvider::WeatherGripFactor(uint8_t surface) {
  return CSurfaceTable::GetWetMultiplier(surface, svc::World().CurrentAreaIsExterior(),
                                         CChapterInfo::GetSeason() == 2, CWeather::s_rainPresence);
}

// WeatherKind, WeatherType and CurrentWeatherType all read the displayed type, so a change to one
// belongs in the other two as well.
int32_t GameplayProvider::WeatherKind() { return CWeather::GetDisplayedType(); }
int32_t GameplayProvider::WeatherType() { return CWeather::GetDisplayedType(); }
bool GameplayProvider::CurrentWeatherType(int32_t* type) {
  *type = CWeather::GetDisplayedType();
  return true;
}
float GameplayProvider::WeatherWetness() { return CWeather::s_rainPresence; }
// Foggy is weather 3; the extra-sunny weather 4 glares, already weighed by the sun's height.
float GameplayProvider::WeatherFogAmount() { return CWeather::s_type3Amount; }
float GameplayProvider::WeatherSunGlare() { return CWeather::s_type4Amount; }
bool GameplayProvider::WeatherSnowing() {
  return CWeather::EffectMode() == 1 || CWeather::EffectMode() == 4;
}
bool GameplayProvider::SnowForced() { return CWeather::GetForceSnow(); }

namespace {
// The lightning flash whitens the sky wherever the weather shows.
bool SkyFlashed() { return CWeather::s_flash && !CWeatherZones::IsCameraInNoWeatherZone(); }
// Taking the arrays by reference keeps their length in the type, so a colour that does not have
// three bytes fails to compile.
void CopyRgb(const uint8_t (&from)[3], uint8_t (&to)[3]) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}
void White(uint8_t (&to)[3]) { to[0] = to[1] = to[2] = 255; }
// The hours the sky's night factor ramps to, by season: the time models' own.
constexpr int32_t kSunsetHours[4] = {20, 20, 19, 21};
constexpr int32_t kSunriseHour = 7;
}  // namespace

void GameplayProvider::TimeCycleColours(FrameColours& out) {
  const TimeCycleSet& s = CTimeCycle::Current();
  CopyRgb(s.fog, out.fog);
  CopyRgb(s.skyTop, out.skyTop);
  CopyRgb(s.skyBottom, out.skyBottom);
  // Runs after the copies, or they would overwrite the white. The fog keeps its own colour through
  // a flash.
  if (SkyFlashed()) {
    White(out.skyTop);
    White(out.skyBottom);
  }
}

// Follows the same flash rule as TimeCycleColours for the two sky colours, so the sky and the
// frame's constants agree. Clouds, sun and corona are left out of the flash.
void GameplayProvider::TimeCycleSky(SkyTimeCycle& out) {
  const TimeCycleSet& s = CTimeCycle::Current();
  CopyRgb(s.skyTop, out.top);
  CopyRgb(s.skyBottom, out.horizon);
  if (SkyFlashed()) {
    White(out.top);
    White(out.horizon);
  }
  CopyRgb(s.cloud1, out.dome[0]);
  CopyRgb(s.cloud2, out.dome[1]);
  out.domeTurnRate = s.cloudSpeed;
  out.cloudCover = CWeather::s_cloudAmount;
  out.fogAmount = CWeather::s_type3Amount;
  const int32_t season = CChapterInfo::GetSeason();
  out.sunriseHour = kSunriseHour;
  // A season outside 0 to 3 falls back to entry 0, sunset at 20, so the table is not read beyond
  // its ends. Season 2 gives 19.
  out.sunsetHour = kSunsetHours[season >= 0 && season < 4 ? season : 0];
  out.sunDirection[0] = s.sunDirection.x;
  out.sunDirection[1] = s.sunDirection.y;
  out.sunDirection[2] = s.sunDirection.z;
  CopyRgb(s.sun, out.sunCore);
  CopyRgb(s.sunGlare, out.sunCorona);
  out.sunSize = s.sunSize;
  out.coronaSize = s.coronaScale;
}

float GameplayProvider::TimeCycleLightLevel() { return CTimeCycle::Current().lightLevel; }
