#include "gameplay/gameplay_provider.h"

#include "gameplay/chapter_info.h"
#include "gameplay/collectibles.h"
#include "gameplay/game_clock.h"
#include "gameplay/player_items.h"
#include "gameplay/punishment_system.h"
#include "gameplay/pickups.h"
#include "gameplay/stats.h"
#include "gameplay/surface_table.h"
#include "gameplay/weather.h"
#include "services/world_service.h"
#include "world/entities/object.h"

// The world's placement files ask:
int32_t GameplayProvider::FindCollectible(uint32_t objectId, bool& available) {
  const int32_t index = CCollectiblesMgr::FindByObjectId(objectId);
  available = CCollectiblesMgr::IsAvailable(index) && !CCollectiblesMgr::IsCollected(index);
  return index;
}

// The falling leaves ask:
int32_t GameplayProvider::Season() { return CChapterInfo::GetSeason(); }
int32_t GameplayProvider::SoundSeason() { return CChapterInfo::GetSeason(); }

void GameplayProvider::CollectCollectible(int32_t id) {
  CCollectiblesMgr::CollectByObjectId(static_cast<uint32_t>(id));
}

bool GameplayProvider::TimeInRange(int32_t startHour, int32_t startMinute, int32_t endHour,
                                   int32_t endMinute) {
  return CGameClock::IsTimeInRange(startHour, startMinute, endHour, endMinute);
}

bool GameplayProvider::ClockMinutes(int32_t* minutes) {
  *minutes = CGameClock::GetHours() * 60 + CGameClock::GetMinutes();
  return true;
}

bool GameplayProvider::IsDaytime() { return CGameClock::IsDaytime(); }

// The distance statistics hold floats; every other one counts whole units.
void GameplayProvider::IncrementStat(int32_t stat, float amount) {
  if (CStats::GetDisplayKind(stat) == kStatDistance)
    CStats::AddStatFloat(stat, amount);
  else
    CStats::IncrementStat(stat, static_cast<int32_t>(amount));
}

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

bool GameplayProvider::IsItemModel(int32_t model) { return CPlayerItems::IsItemModel(model); }
int32_t GameplayProvider::ItemCount(int32_t model) {
  return static_cast<int32_t>(CPlayerItems::GetCount(model));
}

// The last punishment type is always known: 46 while there is none.
bool GameplayProvider::CurrentPunishmentType(int32_t* type) {
  *type = CPunishmentSystem::LastPunishmentType();
  return true;
}
int32_t GameplayProvider::TroubleMaximum() { return CPunishmentSystem::AlertLevel(3); }
int32_t GameplayProvider::TroubleLowThreshold() { return CPunishmentSystem::AlertLevel(1); }
int32_t GameplayProvider::TroubleHighThreshold() { return CPunishmentSystem::AlertLevel(2); }
void GameplayProvider::NoteOffenceShown(const char* key) {
  CPunishmentSystem::SetLastPunishmentType(CPunishmentSystem::FindCrimeType(key));
}
void GameplayProvider::RemoveAllPickups() { CPickups::RemoveAll(); }

void GameplayProvider::CreatePickup(int32_t model, const CVector& at, int32_t flag) {
  CPickups::CreatePickupAt(at.x, at.y, at.z, model, flag != 0, nullptr, nullptr, 0.0f);
}

void GameplayProvider::SetPickupOwner(int32_t handle, int32_t scriptId) {
  if (CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle))) r->owner = scriptId;
}

void GameplayProvider::DeletePickup(int32_t handle) { CPickups::RemovePickup(handle, true); }

void GameplayProvider::AnimatePickup(CEntity* object) {
  if (object && object->IsObject()) CPickups::UpdateObject(static_cast<CObject*>(object));
}

float GameplayProvider::AdhesiveLimit(uint8_t surfaceA, uint8_t surfaceB) {
  return CSurfaceTable::GetAdhesiveLimit(surfaceA, surfaceB);
}

float GameplayProvider::WeatherGripFactor(uint8_t surface) {
  return CSurfaceTable::GetWetMultiplier(surface, svc::World().CurrentAreaIsExterior(),
                                         CChapterInfo::GetSeason() == 2, CWeather::s_rainPresence);
}

int32_t GameplayProvider::WeatherKind() { return CWeather::GetDisplayedType(); }
int32_t GameplayProvider::WeatherType() { return CWeather::GetDisplayedType(); }
bool GameplayProvider::CurrentWeatherType(int32_t* type) {
  *type = CWeather::GetDisplayedType();
  return true;
}
float GameplayProvider::WeatherWetness() { return CWeather::s_rainPresence; }
bool GameplayProvider::WeatherSnowing() {
  return CWeather::EffectMode() == 1 || CWeather::EffectMode() == 4;
}
bool GameplayProvider::SnowForced() { return CWeather::GetForceSnow(); }
