#pragma once
// The answers the gameplay managers give the rest of the game.
#include "services/gameplay_service.h"

class GameplayProvider : public GameplayService {
 public:
  // The world's placement files ask:
  int32_t FindCollectible(uint32_t objectId, bool& available) override;
  // The falling leaves ask:
  int32_t Season() override;
  // The user-input manager asks, of the cheats:
  void CheckCheatSequences(int padRecord) override;
  // The ground conditions and the peds ask, of the snow and surface finders:
  bool FindSnowNear(CPed* ped, float radius, CVector* point) override;
  bool FindSurfaceNear(CPed* ped, int32_t surface, float radius, CVector* point,
                       bool requireRoute) override;
  bool IsPedOnSnow(CPed* ped) override;
  // The vehicles' road driving asks, of the stop signs:
  bool StopSignCheckVehicle(CEntity* vehicle) override;
  // The area transitions tell:
  void AreaEntered(int32_t area) override;
  // The sound banks' weather table asks:
  int32_t SoundSeason() override;
  // The world, the conditions, the screens and the accessories ask, of the chapter:
  int32_t CurrentChapter() override;
  bool CurrentChapterKnown(int32_t* chapter) override;
  bool IsWinterOutdoors() override;
  void SetWinterModels(bool winter) override;
  // Region streaming asks, as the season changes:
  int32_t TxdSlotForSeason(int32_t slot) override;
  void SetSeasonalModelTxd(int32_t model, int32_t slot) override;
  // Objects ask:
  void CollectCollectible(int32_t id) override;
  void RemoveCollectible(int32_t id) override;
  void DropPickups(void* list, const CVector& at) override;
  // The world's point lists ask, of the audio's weather letters:
  uint8_t ParseWeatherMask(const char* text) override;
  // Region streaming asks, of the clock:
  bool TimeModelShown(int32_t model) override;
  // The prop conditions ask, of the pickups:
  int32_t FindPickups(const CVector& at, float range, ConditionPickupFacts* out,
                      int32_t max) override;
  // The clock conditions ask:
  bool TimeInRange(int32_t startHour, int32_t startMin, int32_t endHour, int32_t endMin) override;
  bool ClockMinutes(int32_t* minutes) override;
  int32_t ClockDays() override;
  // The player's pass-out and the restarts set the clock:
  void AdvanceClockTo2am() override;
  void SetClockTo8() override;
  // The game-completion categories ask, of the player's record:
  int32_t ErrandCompletions(int32_t errand) override;
  bool MiniObjectiveComplete(int32_t objective) override;
  int32_t ClassGrade(int32_t grade) override;
  // The player, the bike's lamps and the sky ask:
  int32_t ClockHour() override;
  int32_t ClockMinute() override;
  int32_t ClockSecond() override;
  // The day-time condition asks:
  bool IsDaytime() override;
  // Whoever counts what the player does, and the statistic conditions, ask:
  void IncrementStat(int32_t stat, float amount) override;
  bool StatInt(int32_t index, int32_t* value) override;
  bool StatFloat(int32_t index, float* value) override;
  void SetStatInt(int32_t index, int32_t value) override;
  void SetStatFloat(int32_t index, float value) override;
  void AddStatInt(int32_t index, int32_t amount) override;
  void AddStatFloat(int32_t index, float amount) override;
  void StepTravelStats() override;
  // The player and ped commands ask of the item counts:
  bool IsItemModel(int32_t model) override;
  int32_t ItemCount(int32_t model) override;
  // The punishment conditions, the trouble meter and the HUD's offence messages ask of the school
  // rules:
  bool CurrentPunishmentType(int32_t* type) override;
  void SetPunishmentScale(float scale) override;
  int32_t TroubleMaximum() override;
  int32_t TroubleLowThreshold() override;
  int32_t TroubleHighThreshold() override;
  void NoteOffenceShown(const char* key) override;
  void AnnounceStimulus(CStimulus* stimulus) override;
  void AuthorityReport(CPed* authority, CStimulus* stimulus) override;
  void ClearSchoolRuleFlags() override;
  CPed* PursuedPed() override;
  // Region streaming asks, as the area changes:
  void RemoveAllPickups() override;
  // The game clock and the money counter ask, of the shops:
  bool ShopOpen() override;
  bool InTicketBooth() override;
  int32_t TicketCount() override;
  uint8_t ShopFlag() override;
  int32_t ShopState() override;
  // The prop model records ask:
  void CreatePickup(int32_t model, const CVector& at, int32_t flag) override;
  bool PickupOfObject(const CEntity* object, int32_t* handle, int32_t* model,
                      int32_t* hits) override;
  void CollectPickup(int32_t handle, CPed* ped) override;
  int32_t DropPropPickup(int32_t model, const CVector& at, const PickupSettings* settings,
                         int32_t hits) override;
  // The script host asks, of the pickups its scripts make:
  void SetPickupOwner(int32_t handle, int32_t scriptId) override;
  void DeletePickup(int32_t handle) override;
  // The world's entities ask:
  void AnimatePickup(CEntity* object) override;
  // The vehicles ask, of the surfaces:
  float AdhesiveLimit(uint8_t surfaceA, uint8_t surfaceB) override;
  float WeatherGripFactor(uint8_t surface) override;
  // The peds, the vehicles, the sound banks and the conditions ask, of the weather:
  int32_t WeatherKind() override;
  int32_t WeatherType() override;
  bool CurrentWeatherType(int32_t* type) override;
  float WeatherWetness() override;
  float WeatherFogAmount() override;
  float WeatherSunGlare() override;
  bool WeatherSnowing() override;
  bool SnowForced() override;
  // The frame's constants, the sky and the particles ask, of the time cycle:
  void TimeCycleColours(FrameColours& out) override;
  void TimeCycleSky(SkyTimeCycle& out) override;
  float TimeCycleLightLevel() override;
};
