#pragma once
// The answers the peds and the player give the rest of the game.
#include "peds/ped_services_state.h"
#include "services/ped_service.h"

class PedProvider : public PedService {
 public:
  // The animated models' motion tracks ask:
  int32_t MotionStat(AM_PedMotion* motion, int32_t index) override;
  void LatchFootstep(AM_PedMotion* motion, bool left) override;

  // The action trees' damage tracks ask:
  bool TakeTrackDamage(CPed* victim, float amount, CEntity* attacker) override;
  bool ApplyScriptedHit(CPed* victim, const PedScriptedHit& hit) override;
  void SetPedDead(CPed* ped, int32_t cause, int32_t detail) override;
  bool PedFall(CPed* ped, PedFallAccess& out) override;
  void SetHealthBarFade(CPed* ped, float value, float rate) override;
  CPed* PedOf(CEntity* entity) override;
  CPed* GrapplePartner(CPed* ped) override;
  void DetachAll(CPed* ped) override;
  CEntity* TargetOfKind(CPed* ped, int32_t kind) override;
  // The spine tracks and the facing tracks steer the look-at control.
  bool SpineControlOf(CPed* ped, PedSpineControl& out) override;
  void SetLookAtTarget(CPed* ped, CEntity* target) override;
  void SetLookAtPoint(CPed* ped, const CVector& point) override;
  // The beam tracks and conditions read the player's beam state.
  bool BeamSafePlace(CPed* player, CVector* position, float* heading) override;
  bool BeamState(CPed* player, ConditionBeamState* out) override;
  bool RailPlayerView(RailPlayer& out) override;
  PlayerRailState* RailStateOfPlayer() override;
  void ResetPlayerRailState() override;

  // The action trees' animation tracks and joint drivers ask:
  bool PedStat(CPed* ped, int32_t index, int32_t& out) override;
  // The statistic conditions ask (`CPed::GetStat`, as a float):
  bool StatValue(CPed* ped, int32_t index, float* value) override;
  // The state conditions ask: the player slot's physical state.
  int32_t PlayerPhysicalState() override;
  void SetPlayerPhysicalState(int32_t state) override;
  void RefreshPlayerPhysicalState() override;
  // The cameras fade the ped out of their way through its draw alpha.
  void SetCameraPedAlpha(CEntity* ped, int32_t alpha) override;
  int32_t* PedAnimFlag(CPed* ped) override;
  int32_t* EntityAnimFlag(CEntity* entity) override;
  bool IsRatModel(CPed* ped) override;
  AM_RenObj* RiddenVehicleModel(CPed* ped) override;
  void DropBlendGroup(CPed* ped, int32_t group) override;
  CEntity* RiddenVehicle(CPed* ped) override;
  CEntity* PropAnimInUse(CPed* ped) override;
  MotionController* PedMotionController(CPed* ped) override;
  void SetJointDriversActive(CPed* ped) override;
  // The head look the pose measured.
  float HeadTrackingValue(CPed* ped, bool horizontal) override;
  bool EyePosition(CPed* ped, CVector* at) override;
  // The world anchor waits for its owner; without one a joint constraint
  // keeps its identity reference.

  // The action trees' sync and facing tracks ask:
  void SetPedHeading(CPed* ped, float heading) override;
  void ResetMotionIntention(CPed* ped) override;
  CEntity* UsedObject(CPed* ped) override;
  CEntity* VehicleOrProp(CPed* ped) override;
  uint32_t PropTargetSocket(CPed* ped, const CEntity* entity) override;
  bool FireFacts(CPed* ped, PedFireFacts* out) override;
  CEntity* TakeForcedTarget(CPed* ped) override;
  bool TakeAimOverride(CPed* ped, CVector* at) override;
  CEntity* ContactObject(CPed* ped) override;
  void SetAutoTargetFire(CPed* ped, bool on) override;
  bool PickupEnabled(CPed* ped) override;
  void SetDesiredProp(CPed* ped, int32_t model, int32_t hits) override;
  bool DesiredProp(CPed* ped, int32_t* model, int32_t* hits) override;
  bool PropDroppable(CPed* ped) override;
  void SetWeaponRequest(CPed* ped, int32_t model) override;
  int32_t TakeWeaponRequest(CPed* ped) override;
  int32_t PendingWeaponRequest(CPed* ped) override;
  // The main context plays from the tree bank again when a held prop's tree replaced it.
  void RestoreTreeRoot(CPed* ped) override;
  // The prop target the search chose (a prop-anim or an object) and the socket key on it.
  CEntity* TargetProp(CPed* ped) override;
  HashID TargetPropSocket(CPed* ped) override;
  void SetTargetProp(CPed* ped, CEntity* prop, HashID socket) override;
  // The search and selection the prop conditions ask for, and the player's prompt.
  void ScanForProps(CPed* ped, float range, bool checkHeight, float height,
                    bool conditionSearch) override;
  bool SelectProp(CPed* ped, HashID kind, float range, int32_t model, bool allowNonProps,
                  bool accept1, bool accept2) override;
  bool SelectedProp(CPed* ped, CEntity** prop) override;
  void ShowPropUseText(CPed* player) override;
  // A prop's user and what it uses; the peds forget a prop that goes.
  void PedTakesProp(CEntity* ped, CPropAnim* prop) override;
  CEntity* PedUsedProp(const CPed* ped) override;
  void ReleaseUsedProp(CPed* ped) override;
  void ForgetProp(CPropAnim* prop) override;
  void SetCaughtFrom(CPed* ped, CEntity* thrower) override;
  CEntity* ChooseTarget(CPed* ped, bool locking, bool refresh) override;
  // The weapon conditions' view of the ped's weapons.
  bool WeaponState(CPed* ped, ConditionWeaponState* out) override;
  void SetDesiredWeapon(CPed* ped, int32_t model) override;
  bool PlayerExists() override;
  void ClearPlayerActionRequests() override;
  void SetPlayerActionRequest(int button, int kind, bool locked) override;

  int32_t PedModelIndex(const CPed* ped) override;
  bool IsFemale(const CPed* ped) override;
  // The AI keeps the emotion records.
  bool EmotionTowards(CPed* ped, CPed* other, int32_t* emotion) override;
  int32_t AttitudeTowards(const CPed* ped, int32_t pedType) override;
  bool PlayerPosition(CVector& out) override;
  float PlayerDepthBelowOrigin() override;
  void SetPedAlpha(CPed* ped, int32_t alpha, bool lock) override;
  uint8_t PedAlpha(const CPed* ped) override;
  bool PedGroundHeight(const CVector& position, float& height) override;
  void HoldPedsForLoading(bool hold) override;
  // The pose collision model asks:
  void PosePlacement(const CPed* ped, CVector& position, float& heading) override;
  bool FightButes(const CPed* ped, PedBodySpheres& out) override;

  // The world's process and its sweeps ask:
  CEntity* PlayerPedEntity() override;
  bool PlayerAlpha(uint8_t& alpha, bool& fadeOff) override;
  void SetPlayerAlpha(uint8_t alpha, bool fadeOff) override;
  // The model definitions ask:
  int32_t FindFaction(const char* name) override;
  int32_t FindPedStats(const char* name) override;
  // The world's queries, blasts and physical collision ask:
  bool IsPedDead(const CEntity* ped) override;
  bool IsDogPed(const CEntity* ped) override;
  int32_t RiddenVehicleClass(const CEntity* ped) override;
  bool UsesOwnColModel(const CEntity* ped) override;
  bool IsBlastExempt(const CEntity* ped) override;
  bool BodyPartSphere(const CEntity* ped, int32_t part, CSphere& out) override;
  void SetKnockBack(CEntity* ped, float x, float y) override;
  bool PoseColModel(const CEntity* ped, CColModel*& out) override;
  bool IsInOrOn(const CEntity* ped, const CEntity* vehicle) override;
  bool IsRelatedTo(const CEntity* ped, const CEntity* other) override;
  CEntity* PedTarget(const CEntity* ped) override;

  // The action trees' tracks and conditions ask, of a ped's tree records:
  PedConditionFacts* ConditionFacts(CPed* ped) override;
  ConditionSurfaceSearch* SurfaceSearch(CPed* ped) override;
  PedActionRequests* ActionRequests(CPed* ped) override;
  void SetLastAttackTime(CPed* ped, uint32_t ms) override;
  void SetLastBlockTime(CPed* ped, uint32_t ms) override;
  const PedConditionFacts* EntityConditionFacts(CEntity* entity) override;
  CPed* ControllerPed(int32_t controller) override;
  bool PlayerHasControl() override;
  ActionContext* TargetContext(CPed* ped) override;
  ActionContext* PedContext(CPed* ped) override;
  bool PedFrameSlice(CPed* ped, int32_t interval, bool* due) override;
  CEntity* PedEntity(CPed* ped) override;
  bool IsValidPed(const CEntity* entity) override;

  // The action-tree conditions ask, of a ped's targets, standing and surroundings:
  ActionController* PedController(CPed* ped, int32_t which) override;
  CPed* CurrentTargetPed(CPed* ped) override;
  float BikePathSmoothing(CPed* ped) override;
  bool FrameRandom(CPed* ped, float* value) override;
  bool PunishmentPoints(CPed* ped, int32_t* value) override;
  // The ped's counters: money in hundredths, the special meter and gifts.
  bool HasMoney(CPed* ped, int32_t hundredths) override;
  void AddPedMoney(CPed* ped, int32_t hundredths) override;
  void SetPedPunishmentPoints(CPed* ped, int32_t points) override;
  bool SchoolRuleFacts(CPed* ped, SchoolRulePedFacts* out) override;
  void SetSchoolRuleStates(CPed* ped, const SchoolRulePedStates& states) override;
  void SetPunishmentTimer(CPed* ped, uint32_t gameMs) override;
  void AddPunishmentPoints(CPed* ped, int32_t points) override;
  bool FootstepNoiseRadius(float* radius) override;
  PedSocialFacts* SocialFacts(CPed* ped) override;
  void AddSpecialLevel(CPed* ped, int32_t levels) override;
  bool MeterRates(CPed* ped, float* special, float* sprint) override;
  void SetMeterRates(CPed* ped, float special, float sprint) override;
  void AddPedEnergy(CPed* ped, float amount) override;
  float* ComboCounter(CPed* ped) override;
  bool GroundNormal(CPed* ped, CVector* normal) override;
  bool WorldAnchor(CPed* ped, CMatrix* out) override;
  void SetWorldAnchor(CPed* ped, const CMatrix& anchor) override;
  bool PedWorldAnchor(CPed* ped, CMatrix& out) override;
  void SetPedWorldAnchor(CPed* ped, const CMatrix& anchor) override;
  // A joint of the ped's posed skeleton in the world; false unposed or out of range.
  bool PedJointPosition(CPed* ped, int32_t joint, CVector* out) override;
  bool LocomotionBody(CPed* ped, PedLocomotionBody& out) override;
  bool BoardRiderState(CPed* ped, BoardRider& out) override;
  bool SkateFacts(CEntity* ped, SkateSoundFacts& out) override;
  bool StartBalance(CPed* ped, const PedBalanceSettings& settings) override;
  bool StepBalance(CPed* ped, float input, bool pumping, float* ratio) override;
  void StopBalance(CPed* ped) override;
  bool ActionTimerEnd(CPed* ped, float* seconds) override;
  void SetActionTimerEnd(CPed* ped, float seconds) override;
  void AddSpecialPoints(CPed* ped, float points) override;
  // A hit knocks each accessory the ped wears off with the chance.
  void KnockAccessories(CPed* ped, float chance) override;
  // The accessories ask, of the ped's container, body and sockets:
  CPedAccessoryContainer* AccessoryContainer(CEntity* ped) override;
  AM_RenObj* PedAnimModel(CEntity* ped) override;
  int32_t FindPedSocket(CEntity* ped, HashID key) override;
  // The pickups ask:
  bool PickupCollector(CPed* ped, PickupCollectorFacts* out) override;
  void HealPed(CPed* ped, float amount) override;
  bool CanReceiveGift(CPed* ped) override;
  bool DesiredGift(CPed* ped, int32_t* kind) override;
  bool PedFaction(CPed* ped, int32_t* faction) override;
  CPed* PedOfKind(CPed* ped, int32_t kind) override;
  CEntity* EntityOfKind(CPed* ped, int32_t kind) override;
  CEntity* TargetEntity(CPed* ped) override;
  // Of the ped's targeting system, which the weapons keep:
  CEntity* BestTargetEntity(CPed* ped) override;
  CPed* BestTargetPed(CPed* ped) override;
  CEntity* LockedTarget(CPed* ped) override;
  void LockTarget(CPed* ped, CEntity* target) override;
  bool LockHeld(CPed* ped) override;
  bool NotTargetable(CPed* ped) override;
  void SetPedTarget(CPed* ped, CEntity* target, int32_t mode) override;
  void SetPedTargetAt(CPed* ped, CEntity* target, int32_t mode, const CVector& point) override;
  bool TargetPointWorld(CPed* ped, CVector* point) override;
  void SetPropTarget(CPed* ped, CEntity* prop, int32_t data) override;
  bool AcquireTarget(CPed* ped) override;
  bool CanTarget(CPed* ped, CPed* other) override;
  bool IsFriendly(CPed* ped, CPed* other) override;
  bool IsGirlfriend(CPed* ped) override;
  int32_t RomanceMask(CPed* ped) override;
  bool AttitudeToFaction(CPed* ped, int32_t faction, int32_t* attitude) override;
  CEntity* TargetVehicle(CPed* ped) override;
  CEntity* LastVehicle(CPed* ped) override;
  void SetTargetVehicle(CPed* ped, CEntity* vehicle) override;
  void SetTargetLockKind(CPed* ped, int32_t kind) override;
  bool AlwaysStrafe(CPed* ped) override;
  CEntity* FirstPersonVehicle(CPed* ped) override;
  void SetFirstPersonVehicle(CPed* ped, CEntity* vehicle) override;
  int32_t VehicleSeatIndex(CPed* ped) override;
  void LinkToBike(CPed* ped, CEntity* bike) override;
  void EnterVehicle(CPed* ped, CEntity* vehicle, bool asDriver) override;
  void UnlinkVehicle(CPed* ped) override;
  CEntity* DamageSourceEntity(CPed* ped) override;
  bool MoveToBeside(CPed* ped, const CVector& point, uint32_t flags, float speed, float radius,
                    CEntity* target) override;
  bool MoveToEntity(CPed* ped, CEntity* entity, uint32_t flags, float speed, float radius) override;
  void SetStrafing(CPed* ped, bool on) override;
  void ClaimSpot(CPed* ped, const CVector& spot) override;
  bool PedSpotOf(CPed* ped, CVector* spot) override;
  float VisionRange(CPed* ped) override;
  void SetGrappleTarget(CPed* ped, CPed* other) override;
  CPed* PlayerPed() override;
  bool CreatedBy(CPed* ped, uint8_t* kind) override;
  bool IsDead(CPed* ped) override;
  bool IsAmbient(CPed* ped) override;
  bool IsAmbientNonPlayerPed(CEntity* ped) override;
  bool NearbyPeds(CPed* ped, CPed** out, int32_t max, int32_t* count) override;
  int32_t StealthBehavior(CPed* ped) override;
  int32_t PedSlotCount() override;
  CPed* PedInSlot(int32_t slot) override;
  bool PedLiquid(CPed* ped, float* surfaceZ, int32_t* type) override;
  CEntity* CurrentVehicle(CPed* ped) override;
  uint16_t PedSalt(CPed* ped) override;
  int32_t DiveSide(CPed* ped) override;
  void SetGrappleKind(CPed* ped, uint8_t kind) override;

  // The action-tree state conditions ask, of the player:
  bool PlayerPunishmentPoints(int32_t* points) override;

  // Footsteps ask:
  bool FootstepSurface(CEntity* entity, int32_t* special, int32_t* material) override;

  // The cameras ask:
  bool ReadCameraPedState(const CEntity* ped, CameraPedState& out) override;
  void SetHeadingNow(CEntity* ped, float heading) override;
  int32_t PedPoolSize() override;
  CEntity* PedPoolAt(int32_t slot) override;
  bool MusicFacts(CEntity* ped, PedMusicFacts* out) override;
  bool CrowdFacts(CPed* ped, PedCrowdFacts* out) override;

  // The save block asks of the player:
  void GatherSavedPlayer(SavedPlayerState& out) override;
  int32_t UnlockSet(int32_t set) override;
  void SetUnlockSet(int32_t set, int32_t value) override;
  void AddPlayerMaxHealth(float amount) override;
  // The pickups, the weather zones and the ally conditions ask: where the player (or what it
  // rides) stands.
  bool PlayerCoors(CVector* at) override;
  // The ground conditions ask, of the snow tests:
  bool IsOnSnow(CPed* ped) override;
  // The cheats ask:
  bool PlayerHealth(float* health, float* maxHealth) override;
  void SetPlayerHealth(float health) override;
  void AddPlayerMoney(int32_t hundredths) override;
  bool PlayerMoney(int32_t* hundredths) override;
  bool PlayerHasGiftItem(int32_t kind, int32_t count) override;
  bool PlayerHasItemOfType(int32_t itemType) override;
  bool SpendPlayerMoney(int32_t hundredths) override;
  void ClearPlayerInvulnerability() override;
  void RestoreSavedPlayer(const SavedPlayerState& state) override;

  // The missions ask of the player:
  void StoreLastStoryMission(int32_t mission) override;
  void GivePlayerControl() override;

  // The script host asks, of the peds its scripts hold by handle:
  CPed* PedFromScriptHandle(int32_t handle, int32_t kind) override;
  int32_t ScriptPedModel(int32_t handle, int32_t kind) override;
  void DeleteScriptPed(int32_t handle, int32_t kind) override;

  // The action trees' move tracks ask: the ped's movement order.
  bool MoveTo(CPed* ped, const CVector& point, uint32_t flags, float speed, float radius) override;
  bool MoveAwayFrom(CPed* ped, const CVector& point, bool firstFrame, uint32_t flags, float speed,
                    float radius, float nearDistance, float farDistance) override;
  void SetMotionDirections(CPed* ped, const CVector& direction) override;
  void SetFleeing(CPed* ped, bool fleeing) override;
  void StopMoving(CPed* ped) override;
  int32_t TetherHold(CPed* ped, const CVector& point, CVector* anchor) override;
  bool TetherFacts(CPed* ped, PedTetherFacts* out) override;
  bool PathNodeReachedDistance(CPed* ped, float* distance) override;
  ObjectiveCallbackSlot* NotifyCallback(CPed* ped, bool hearing) override;
  void SetPlayerInStealthProp(CPed* player, bool in) override;
  bool PlayerInStealthProp() override;
  void SetTetherOffset(CPed* ped, const CVector& offset) override;
  void SetTetherRadius(CPed* ped, float radius) override;
  void TetherToEntity(CPed* ped, CEntity* entity, float radius) override;
  void ClearTether(CPed* ped) override;
  void AddNeverOffscreen(CPed* ped, int32_t delta) override;
  void AddMoveOutOfWayDisable(CPed* ped, int32_t delta) override;
  void SetStationary(CPed* ped, bool stationary) override;
  uint8_t StationaryFlag(CPed* ped) override;
  void ClearLastVehicle(CPed* ped) override;
  void ChangeHealth(CPed* ped, int32_t how, float amount) override;
  // The objectives ask: a finish-when-ambient order done.
  void FinishAmbientOrder(CPed* ped) override;
  int32_t HeldWeaponModel(CPed* ped) override;
  void StopFollowingLeader(CPed* ped) override;
  bool IsJumping(CPed* ped) override;
  void SetMovingOutOfWay(CPed* ped, bool on) override;
  void StartFadingOut(CPed* ped) override;
  void VehicleNotify(CPed* ped) override;
  void SetupBodyBlur(CPed* ped, int32_t ghostCount) override;
  void ConfigureBodyBlur(CPed* ped, const BodyBlurSettings& settings) override;
  void EnableBodyBlur(CPed* ped, bool on) override;
  bool FlashlightOn(const CEntity* ped) override;
  void ResetPedState(CPed* ped) override;
  // The wander tracks ask: the ped's wander record and its frame slices.
  bool FrameSliceDue(CPed* ped, int32_t interval) override;
  CVector* WanderHeading(CPed* ped) override;
  const void** WanderResumeNode(CPed* ped) override;
  uint16_t PedRandomNumber(CPed* ped) override;

  // The wardrobe's answers (peds/ped_provider_clothing.cpp):
  void InitialiseClothing() override;
  void RebuildPlayerModel() override;
  void RepaintCutscenePlayer() override;
  bool IsWearingOutfit(HashID outfit) override;
  bool PlayerWearingOutfit(uint32_t key) override;
  bool WornPiece(int32_t slot, HashID* piece, int8_t* style, int8_t* warmth,
                 uint8_t* flags) override;
  bool WornWarmth(int32_t* total) override;
  bool WornClothingType(int32_t slot, int32_t* type) override;
  bool HasTattoo() override;
  bool ClothingOpinion(int32_t faction, int32_t type, int32_t* opinion) override;
  // The reward tracks' (peds/player_rewards.cpp):
  void ChoosePlayerReward() override;
  void StreamPlayerReward() override;
  void GivePlayerReward() override;
  bool PedHealth(CPed* ped, float* health, float* maxHealth) override;
  bool SkitchVehicleForward(CPed* ped, CVector& out) override;
  bool PropInUseForward(CPed* ped, CVector& out) override;
  void SetRequiredGift(CPed* ped, int32_t item) override;
  void SetGiftRequired(CPed* ped, bool asks) override;
  void SetGiftReceived(CPed* ped) override;
  void SetMarkerKind(CPed* ped, int32_t kind) override;
  bool NotifyMissionCritical(CPed* ped, bool onlyMode1) override;

  // The ped's effect slots and ground (peds/ped_provider_effects.cpp):
  int32_t AttachPedEffect(CPed* ped, int32_t effect, HashID socket) override;
  int32_t AttachPedEffectNearPoint(CPed* ped, int32_t effect, const CVector& point) override;
  bool DetachPedEffect(CPed* ped, int32_t effect, HashID socket, float fadeSeconds,
                       bool stopEmitting) override;
  bool SurfaceType(CPed* ped, int32_t* surface) override;
  bool AttachedPropModels(CPed* ped, int32_t* out, int32_t max, int32_t* count) override;

  // Riding, the rides and the vehicle links (peds/ped_provider_riding.cpp):
  CEntity* OtherVehicle(CPed* ped) override;
  bool RidingVehicleType(CPed* ped, int32_t* type) override;
  bool RidesBike(CPed* ped) override;
  bool PlayerInVehicle() override;
  bool PlayerOnBike() override;
  bool PlayerVehicle(int32_t& model, uint8_t& primary, uint8_t& secondary) override;
  bool PlayerPositionAndVehicle(CVector& out, bool& inVehicle) override;
  CEntity* PedVehicle(const CPed* ped) override;
  bool PedRides(CEntity* ped) override;
  void UpdatePedFromRide(CEntity* ped) override;
  CEntity* PlayerAsDoorUser() override;
  void SetDoorLink(CEntity* ped, CEntity* door, bool contact) override;
  void SetDoorContactAmount(CEntity* ped, float amount) override;
  bool UsingDoor(CPed* ped) override;
  bool DoorActionKey(CPed* ped, HashID* key) override;
  void DrawPlayerOnRide() override;
  void MountProp(CEntity* prop) override;
  // The peds' part in speech and conversations (peds/ped_provider_speech.cpp):
  bool InActiveConversation(const CEntity* ped) override;
  void SilencePed(CPed* ped) override;
  // The peds' props (ped_provider_props.cpp): what a ped grabs, targets and uses, and the
  // feet-sync sockets it lines up with.
  CEntity* PedGrabbedEntity(const CPed* ped) override;
  CEntity* PedTargetEntity(const CPed* ped) override;
  void StopPedUsers(CPropAnim* prop, bool onlyMine) override;
  bool PlayerHoldsPropModel(int32_t& model) override;
  CEntity* PlayerUsedProp() override;
  int32_t FeetSyncSocketCount() override;
  HashID FeetSyncSocketKey(int32_t index) override;
  void ClearPedPOI(CEntity* ped) override;
  // What the peds read of their AI state (peds/ped_provider_ai.cpp):
  bool HasSensedEntity(CPed* ped) override;
  CPed* SensedPed(CPed* ped) override;
  // The fight's answers: the melee record, the combat slots, the fight class,
  // grapples, stealth and evasion (peds/ped_provider_fight.cpp):
  void BeginAttack(CPed* ped, uint32_t phaseEndMs) override;
  void SetAttackPhase(CPed* ped, int32_t phase, uint32_t phaseEndMs) override;
  void EndAttack(CPed* ped) override;
  bool AttackPhase(CPed* ped, int32_t* phase, uint32_t* endMs) override;
  uint8_t CollisionStartFlag(CPed* ped) override;
  uint8_t HitReactionEndFlag(CPed* ped) override;
  uint8_t AttackedFlag(CPed* ped) override;
  void ClearAttackedFlag(CPed* ped) override;
  bool ApplyMeleeDamage(CEntity* victim, const CollisionDamage& damage) override;
  bool HoldsAttackRights(CPed* target, CPed* ped) override;
  bool AttackRightsTaken(CPed* ped) override;
  bool FightClass(CPed* ped, int32_t* value) override;
  void TakeGrappleLead(CPed* ped, bool lead, bool withSound) override;
  bool PlayerGrappling() override;
  bool PlayerEvading() override;
  bool HasStealthBehaviour(CEntity* ped) override;
  bool PlayerListHasStealthPed() override;
  bool AttackTarget(CEntity* ped, CVector& target) override;
  // The targeting answers, the player's weapon state and pickups
  // (peds/ped_provider_targeting.cpp):
  void SetAimDirection(CPed* ped, const CVector& direction) override;
  void SetAimFlag(CPed* ped, uint8_t value) override;
  void SetFacingTarget(CPed* ped, uint8_t value) override;
  void SetTargetWeight(CPed* ped, float weight) override;
  void SetTouchedTarget(CEntity* ped) override;
  bool TargetPed(CPed* ped, CVector& position, CVector& right, CVector& velocity,
                 bool& inAutomobile, int32_t& attitude) override;
  void AimedAt(CPed* ped, CEntity* target) override;
  bool PlayerHoldsWeapon() override;
  bool PlayerUnarmed() override;
  uint8_t NoticesProjectiles(CPed* ped) override;
  bool MayPickUpProjectiles(CPed* ped) override;
  bool PlayerItemCount(int32_t modelIndex, int32_t* count) override;
  void SetRubberBandBallFlag() override;
  // The ped bodies' and the player's own answers (peds/ped_provider_body.cpp):
  bool IsPlayerPed(const CEntity* entity) override;
  bool IsDog(const CPed* ped) override;
  bool IsRatOrDog(CEntity* ped) override;
  bool CharacterSize(CPed* ped, int32_t* value) override;
  bool ModelKey(CPed* ped, HashID* key) override;
  bool StatsKey(CPed* ped, HashID* key) override;
  bool HasStatWeapon(CPed* ped, int32_t weapon) override;
  bool PedPosition(CPed* ped, CVector& out) override;
  int32_t PedScriptHandle(const CPed* ped) override;
  bool IsScenarioPed(CPed* ped) override;
  bool IsClearablePed(CEntity* ped) override;
  bool PedIgnores(const CEntity* ped, const CEntity* other) override;
  bool ShownOnlyFadedIn(const CEntity* ped, bool& fadedIn) override;
  float RandomInRange(float lo, float hi) override;
  float PlayerHeading() override;
  float AnimationRemaining(CPed* ped) override;
  ActionNode* MainTreeNode(CPed* ped) override;
  bool LastActionTime(CPed* ped, int32_t which, uint32_t* ms) override;
  void MarkActionTime(CPed* ped, int32_t which, uint32_t nowMs) override;
  void SetPadPed(int32_t pad, CPed* ped) override;
  void ResetPlayerActions() override;
  void DeleteAmbientPeds() override;
  void StorePedLastPosition(CEntity* ped) override;
  bool SphereHit(CPed* ped, int8_t* sphere) override;
  PedNodeCooldowns* NodeCooldowns(CPed* ped) override;
  bool IsTriggerPed(CPed* ped) override;
  int32_t PlayerPedType() override;
  void KeepTriggerPed(CPed* ped, const void* node, int32_t icon, int32_t mission) override;
  void PutTriggerPedBack(CPed* ped, const CVector& at) override;
  int32_t CreateTriggerPed(int32_t model, int32_t weaponModel, const CVector& at,
                           float heading) override;
  bool ReservedModel(CPed* ped) override;
  void ResetPlayerForRestart(uint8_t reason, bool forced) override;
  void SetPlayerDoNotRender(bool on) override;
  void SetPlayerControlHold(bool on) override;
  bool StickPedState(CPed* ped, ControllerPedState& out) override;
  float MoveInput(CPed* ped) override;
  void StopInvulnerableIdle() override;
  void ProcessPlayerSlot() override;
  void StepPlayerTree(float dt) override;
  // The ped's movement, contact, sockets, camera stance, button map and save
  // point (peds/ped_provider_state.cpp):
  bool TargetContact(CPed* ped) override;
  bool FrameMove(CPed* ped, CVector* move) override;
  bool PedSocketPosition(CPed* ped, const char* name, CVector* out) override;
  void ReadCameraPedBody(const CEntity* ped, CameraPedState& inOut) override;
  bool ButtonSlot(int32_t button, int32_t* slot) override;
  uintptr_t PlayerSavePoint() override;
  void FaceHeadingObjective(CPed* ped, float heading) override;
  // The player's record (peds/ped_provider_player.cpp):
  bool IsMiniObjectiveComplete(int32_t objective) override;
  void CompleteMiniObjective(int32_t objective) override;
  int32_t ClassGrade(int32_t cls) override;
  // Social exchanges, talking, the player's outfit, doors, rails and ledges
  // (peds/ped_provider_social.cpp):
  bool InSocialExchange(const CPed* ped) override;
  bool PlayerMayTalkTo(CPed* ped) override;
  bool PlayerOutfitForSpeech(SpeechOutfitFacts* out) override;
  bool PlayerInSockFeet(CEntity* player) override;
  int32_t PlayerSecondWinter() override;
  void PlayerUsesDoor(CPropAnim* door) override;
  void SetPlayerAttachMatrix(const CMatrix& m) override;
  bool LedgeProbe(CPed* ped, const uint8_t* options, CMatrix* frame) override;
  // The ped's held animation groups (peds/ped_provider_anim_groups.cpp):
  void HoldPedAnimGroup(CPed* ped, int32_t group) override;
  // A bank that unloads lets go of its peds (peds/ped_provider_banks.cpp):
  void ResetPedsUsingBank(void* bank) override;

  // The registration makes this provider's state the peds' own.
  void AdoptState() { state_.Adopt(); }

 private:
  ProviderState<PedServicesState> state_;
};
