#pragma once
// The answers the vehicles give the rest of the game.
#include "services/vehicle_service.h"

class VehicleProvider : public VehicleService {
 public:
  // The shell's start-up, frame and shutdown ask:
  void InitialiseHandling() override;
  // The stop signs ask, of the road driving:
  bool StopFacts(CEntity* vehicle, VehicleStopFacts& out) override;
  void SetStopFacts(CEntity* vehicle, const VehicleStopFacts& facts) override;
  void CreateAreaAmbientVehiclePool() override;
  void InitialiseAmbientVehicles() override;
  void ReInitialiseAmbientVehicles() override;
  void ShutdownAmbientVehicles() override;
  void UpdateAmbientVehicles() override;
  void DelayTrafficStart(uint32_t until) override;
  void RequestGeneratorModel() override;
  void ResetCarGenerators() override;
  void UpdateCarGenerators() override;
  void ResetGarages() override;
  void UpdateGarages() override;
  // The save block asks:
  void WriteGarageSaveData(uint8_t* section) override;
  void ReadGarageSaveData(const uint8_t* section) override;
  // The triggers' load asks:
  IArchivable* ReadTriggerAmbientVehicles(Archive& archive) override;
  void FreeTriggerAmbientVehicles(IArchivable* group) override;
  // The model definitions ask:
  int32_t FindHandlingId(const char* name) override;
  // The world's entities, queries and doors ask:
  bool IsValidVehicle(const CEntity* entity) override;
  // The world scan asks:
  float BikeLeanHeight(const CEntity* vehicle) override;
  bool HasDriver(const CEntity* vehicle) override;
  bool SkipsGroundProbe(const CEntity* vehicle) override;
  float SeatHeight(const CEntity* bike) override;
  int32_t VehicleClass(const CEntity* vehicle) override;
  int32_t VehicleType(const CEntity* vehicle) override;
  bool VehicleColours(const CEntity* vehicle, uint8_t* primary, uint8_t* secondary) override;
  // A vehicle's atomic or clump painted in the two colours.
  void ApplyPaint(void* nodeList, const uint8_t* primary, const uint8_t* secondary) override;
  float SmashStrength(const CEntity* vehicle) override;
  CEntity* Driver(const CEntity* vehicle) override;
  bool FiresOwnProjectiles(const CEntity* vehicle) override;
  bool SteeringAngle(const CEntity* vehicle, float* radians) override;
  void SetComponentOpenRatio(CEntity* car, int32_t component, float ratio) override;
  // The mounting conditions ask:
  bool SeatOffsets(CEntity* car, int32_t seat, CVector* entry, CVector* seatOffset) override;
  // The action-tree conditions ask:
  bool VehicleFacts(CEntity* vehicle, ConditionVehicleFacts* out) override;
  void SetClaimer(CEntity* vehicle, CPed* ped) override;
  bool ChannelAnimation(CEntity* vehicle, HashID name, int32_t* playing, int32_t* named) override;
  bool InBikeRace(CPed* ped) override;
  // The world's area clear and its rescue sweep ask:
  bool IsClearableVehicle(CEntity* vehicle) override;
  int32_t FallenVehicleAction(CEntity* vehicle) override;
  // The scripts' commands ask:
  CEntity* NearestVehicleWithFreeSeat(CPed* ped, float radius) override;
  // The view-cone search asks:
  bool InWater(const CEntity* vehicle) override;
  bool HasOccupant(const CEntity* vehicle) override;
  // The pool, slot by slot, and the scripts' handles:
  int32_t VehicleSlotCount() override;
  CEntity* VehicleInSlot(int32_t slot) override;
  CEntity* VehicleFromHandle(int32_t handle) override;
  int32_t VehicleHandle(const CEntity* vehicle) override;
  // The world's blasts and physical collision ask:
  void InflictDamage(CEntity* vehicle, CEntity* source, int32_t weapon, float amount,
                     const CVector& at) override;
  void BlowUpFairgroundCar(CEntity* vehicle) override;
  // The player commands ask:
  CEntity* LastVehicle(const CPed* player) override;
  void ClearLastVehicle(CPed* player) override;
  void RemoveDriver(CEntity* vehicle, CPed* driver) override;
  void PutOnBike(CPed* ped, CEntity* bike) override;
  // The riding tracks ask:
  bool SeatFree(const CEntity* vehicle, int32_t seat) override;
  bool SeatUntaken(const CEntity* vehicle, int32_t seat) override;
  bool PassengerSeatsFull(const CEntity* vehicle) override;
  void SeatPed(CEntity* vehicle, CPed* ped, int32_t seat) override;
  void UnseatPed(CEntity* vehicle, CPed* ped) override;
  void PoseSeatDoor(CEntity* vehicle, int32_t seat) override;
  bool RiddenControls(CEntity* vehicle, RiddenVehicleControls& out) override;
  void SetSteerAngle(CEntity* vehicle, float radians) override;
  void AddSprintBoost(CEntity* bike, float amount) override;
  bool SprintTimes(const CEntity* bike, uint32_t* last, uint32_t* previous) override;
  // The player slot asks:
  bool PlayerVehicle(PlayerVehicleState* out) override;
  // The idle track asks:
  bool StalledAutopilot(CPed* ped, IdleAutopilot& out) override;
  void RaceLineDriveTo(CEntity* vehicle, const CVector& point) override;
  bool FireArcadeRocket(CEntity* vehicle, CPed* owner) override;
  bool GetVehicleSoundLevel(const CVector& point, int32_t curve, int32_t* volume,
                            int32_t* pan) override;
  // The vehicle sounds ask:
  bool SoundFacts(CEntity* vehicle, VehicleSoundFacts& out) override;
  // The vehicle search conditions and the ped movement commands ask:
  CEntity* FindNearestVehicle(CPed* ped, float radius, int32_t vehicleClass, bool emptyOnly,
                              bool wideSearch) override;
  // The script host asks:
  bool IsPlayerVehicle(int32_t handle) override;
  void MakeVehicleAmbient(int32_t handle) override;
  void DeleteScriptVehicle(int32_t handle) override;
  // The melee collision track asks:
  int32_t TouchedVehicles(const CVector& bone, const CVector& start, float radius, float reach,
                          CEntity** out, int32_t max) override;
  void InflictMeleeDamage(CEntity* vehicle, CPed* attacker, const CVector& at) override;
  void TakeMeleeHit(CEntity* vehicle, float damage, CPed* attacker,
                    const CVector& contact) override;
  // The mission vehicle triggers ask:
  int32_t CreateTriggerVehicle(int32_t model, const CVector& at, float heading) override;
  void DeleteTriggerVehicle(int32_t handle) override;
  bool ScriptVehiclePosition(int32_t handle, CVector& out) override;
  bool PlayerDrivesVehicle(int32_t handle) override;
  // The school rules' pursuit asks:
  int32_t AutopilotOrder(const CEntity* vehicle) override;
  void DispatchPursuit(CEntity* vehicle, CEntity* target) override;
  CEntity* CreatePursuitVehicle(int32_t model, CPed* driver, int32_t a, int32_t b,
                                const CVector& at, float fraction) override;
};
