#pragma once
// The answers the ped AI give the rest of the game.
#include "services/ai_service.h"

class AIProvider : public AIService {
 public:
  // The world's triggers tell:
  void TriggerCreated(Trigger* trigger) override;
  void TriggerDestroyed(const Trigger* trigger) override;
  IArchivable* ReadTriggerPopulation(Archive& archive) override;
  void FreeTriggerPopulation(IArchivable* sets) override;
  void AddStimulus(int32_t type, CPed* source, CPed* target) override;
  void BroadcastStimulus(CEntity* source, int32_t type, CEntity* target) override;
  void AddStimulusAt(int32_t type, CEntity* source, CEntity* target, const CVector& at) override;
  void RemoveStimuliOfPed(CPed* ped) override;
  void MarkCurrentStimulusHandled(CPed* ped) override;
  void LowerTypeAttitude(int32_t fromType, int32_t toType) override;
  float PlayerNoise() override;
  // A hit the ped took: the AI state keeps its time and the attacker (null for a
  // collision).
  void NoteHit(CPed* ped, CPed* attacker) override;
  // The wander and ride-around tracks ask of the walkable meshes:
  bool LocationValid(CPed* ped, bool relocate) override;
  bool CanWalkStraight(CPed* ped, const CVector& from, const CVector& to, float clearance) override;
  // Whether the walkable mesh has a whole route between the points.
  bool CanReach(const CVector& from, const CVector& to, int32_t flags, float tolerance) override;
  // The circulating tracks and the world's rescues ask of the path network:
  bool PathNode(const void* node, PathNodeView& out) override;
  const void* FindNearestPathNode(const CVector& at, bool sidewalk, float range,
                                  const CVector* heading, float cone) override;
  int32_t PathNodeLinkCount(const void* node) override;
  const void* PathNodeLink(const void* node, int32_t i) override;
  const void* ChooseNextPathNode(CPed* ped, const void* node, const void* previous) override;
  bool LaneOffset(const void* from, const void* to, CVector& out) override;
  bool FindNearestPedNode(const CVector& from, CVector& node) override;
  bool FindNearestRoadNode(const CVector& from, CVector& node) override;
  // The vehicles' autopilot reads the road network by index:
  bool RoadNodeRecord(int32_t node, RoadNodeFacts& out) override;
  bool RoadLinkRecord(int32_t link, RoadLinkFacts& out) override;
  int32_t FindRoadNodeForVehicle(const CVector& at, const CVector& forward) override;
  int32_t PlanRoadRoute(const CVector& from, int32_t fromNode, const CVector& to, int32_t toNode,
                        float maxDistance, CEntity* driver, int32_t* outNodes,
                        int32_t maxNodes) override;
  int32_t TrimRoadRouteStart(float x, float y, int32_t* nodes, int32_t count) override;
  bool VehicleOnMarkedRoadLink(uint8_t status, int32_t current, int32_t next,
                               int32_t previous) override;
  // The placement files, the world data files and the scripts ask of the named paths:
  void AddPath(int32_t ipl, HashID key, uint8_t a, uint8_t b) override;
  void AddPathPoint(const uint32_t (&first)[3], const uint32_t (&second)[3],
                    const uint32_t (&third)[3]) override;
  void DeletePaths(int32_t ipl) override;
  bool LoadAreaPaths(Archive& archive, int32_t count) override;
  void UnloadAreaPaths(uint8_t tag, bool allOwners) override;
  bool PathExists(int32_t path) override;
  int32_t FindPathIndex(const char* name) override;
  void RemoveScriptAreaObjects(int32_t scriptId) override;
  void RecordDoorFollower(CEntity* ped, CEntity* door) override;
  void PlayerChangedArea(int32_t area, const CVector& from) override;
  void RefreshPointsOfInterest() override;
  bool FollowsPlayer(const CPed* other) override;
  bool InAllyChain(const CPed* a, const CPed* b) override;
  bool HasLeader(CPed* ped) override;
  void DismissAllies() override;
  void PopulationLoadScene(const CVector& position) override;
  bool PedProductionStopped() override;
  bool ArmorBonusHealth(CPed* ped, float* health) override;
  int32_t ManagedPathPointCount(int32_t path) override;
  float PopulationCreationRadius() override;
  bool TrafficDriversAllowed() override;
  int32_t RequestTrafficVehicleModel(int32_t candidate) override;
  int32_t ChooseDriverModel(int32_t faction, int32_t modelClass) override;
  CPed* CreateTrafficDriver(int32_t faction, int32_t model) override;
  CPed* CreateBikeRider(const CVector& at, int32_t bikeModel) override;
  bool IsDriverEngaged(CPed* driver) override;
  void TellDriverToLeaveVehicle(CPed* driver, CEntity* vehicle) override;
  float BikeTrafficMultiplier() override;
  // Where the AI attribute set keeps the BIKE multiplier of ambient traffic.
  static constexpr int32_t kBikeTrafficMultiplierOffset = 112;
  bool FindTrafficSpawnPoint(const CVector& centre, const CVector& view, float radius, float cone,
                             int32_t& a, int32_t& b, CVector& point, float& fraction) override;
  bool ManagedPathPoint(int32_t path, int32_t index, CVector& out) override;
  // The conditions and the points of interest ask of the ped groups:
  bool HasPedGroup(CPed* ped) override;
  int32_t GroupMemberCount(CPed* ped) override;
  int32_t GroupSlotsInUse(CPed* ped) override;
  CPed* GroupMember(CPed* ped, int32_t slot) override;
  int32_t CountPOIGroupMembers(const CPOIGroup* group) override;
  void ReleasePOIGroup(CPOIGroup* group, CPOI* poi) override;
  // The points of interest (ai/poi_answers.cpp):
  bool CanPedUsePOI(const CPOI* poi, CEntity* ped) override;
  bool ReleasePOISlot(CPOI* poi, int32_t index) override;
  bool POIGroupsEnabled() override;
  bool IsPopulationPed(CEntity* ped) override;
  void POIGroupAddMember(CPOIGroup* group, CEntity* ped) override;
  void POIGroupRemoveMember(CPOIGroup* group, CEntity* ped) override;
  CEntity* POIGroupSlot(const CPOIGroup* group, int32_t slot) override;
  bool POIGroupHasMember(const CPOIGroup* group, const CEntity* ped) override;
  CPOIGroup* CreatePOIGroup(CPOI* poi, int32_t size, int32_t faction, int32_t gender) override;
  bool POIFacts(POIPopulationFacts* out) override;
  CPOI* POIByIndex(int32_t index) override;
  bool POIOwnPedLimit(const CPOI* poi, int32_t* limit) override;
  bool POISpawnTest(CPOI* poi, const CVector& player) override;
  void ResetPOIActivation(CPOI* poi) override;
  void AddPedToPOI(CPOI* poi, CPed* ped) override;
  bool PedHasPOI(const CPed* ped) override;
  // The prop conditions ask: the pickup of a current Pickup objective.
  bool PickupObjective(CPed* ped, int32_t* pickupId) override;
  bool TakeProjectileDestination(CPed* ped, CVector* at) override;
  bool UsesScenarioPoint(const CPed* ped) override;
  void ReleasePedPOI(CPed* ped) override;
  bool CurrentPOIType(CPed* ped, int32_t* type) override;
  bool CurrentPOIPosition(CPed* ped, CVector* at) override;
  bool HasDynamicPOI(CPed* ped) override;
  bool AcquirePOI(CPed* ped, float radius) override;
  void EndScenario() override;
  // The POI tracks ask (ai/poi_track_answers.cpp):
  bool PedPOI(CPed* ped, PedPOIFacts* out) override;
  bool CreateDynamicPOIFor(CPed* ped, float life, const CVector& at, float heading) override;
  bool JoinDynamicPOIOf(CPed* ped, CPed* other) override;
  bool UpdatePOIGroupMember(CPed* ped) override;
  CPed* GroupMemberAt(CPed* ped, int32_t index) override;
  bool POIGroupTalk(CPed* ped, POIGroupTalkFacts* out) override;
  void SetPOIGroupTalk(CPed* ped, const POIGroupTalkFacts& talk) override;
  void MarkPOIGroupBreakingUp(CPed* ped) override;
  void StampSocialTime(CPed* ped, uint32_t ms) override;
  // The world's frame moves the entities that follow paths.
  void ProcessPaths() override;
  // Ped creation, the ped commands and the missions ask of the population:
  void PopulationPedCreated(int32_t model, bool counted) override;
  void PopulationPedDestroyed(int32_t model, bool counted) override;
  bool MakePedAmbient(CPed* ped, bool releaseModel) override;
  void MakeMissionPed(CPed* ped) override;
  bool PopulationExists() override;
  int32_t CountAmbientPeds() override;
  void DisablePedType(int32_t pedType, bool disable) override;
  void ClearDisabledPedTypes() override;
  bool HasRoomForMorePeds() override;
  int32_t RandomPopulationModel(int32_t faction, int32_t gender, int32_t statsType) override;
  bool PopulationSpawnPosition(const CVector& near, CVector& out) override;
  CPed* CreateAmbientPed(int32_t model, const CVector& at) override;
  void CullForRoom() override;
  void CullOnePed(bool force) override;
  bool FindSpawnPoint(const CVector& centre, CVector& out) override;
  bool IsSpotSuitable(const CVector& point, bool forRemoval, bool useMinimum,
                      float minimum) override;
  bool IsBeingRemoved(const CPed* ped) override;
  void ClearPopulation() override;
  // Allies: the ped this one follows, and the one that follows it.
  CPed* AllyLeader(CPed* ped) override;
  CPed* AllyFollower(CPed* ped) override;
  // A follower joins its leader's fights when its auto-engage switch is on;
  // its state is its behaviour (0 hold, 1 follow, 2 wait, 3 fight).
  bool RecruitedAlly(CPed* ped) override;
  bool AllyState(CPed* ped, int32_t* state) override;
  bool AllyMorale(CPed* ped, int32_t* morale) override;
  // A mission setting up clears the ambient peds around the world's origin.
  void RemoveAmbientPeds(float radius) override;
  // And, as it ends, the traffic's default numbers and the population's
  // (a script's override dropped).
  void RevertAmbientVehicles() override;
  void ResetPopulation() override;
  // The dock conditions ask: a ped's chosen dock location lasts while its docker does.
  bool HasDock(CPed* ped) override;
  void* FindDock(CPed* ped, int32_t* usePercent) override;
  void AssignDock(CPed* ped, void* dock) override;
  void* NearestFleeDock(CPed* ped, float* distance) override;
  bool PedDock(CPed* ped, PedDockFacts* out) override;
  // The jump track asks (ai/errand_answers.cpp):
  bool CurrentJumpOrder(CPed* ped, JumpOrderFacts* out) override;
  bool TetherContains(CPed* ped, const CVector& point) override;
  bool TetherMovesToCentre(CPed* ped) override;
  CPed* TopLeader(CPed* ped) override;
  bool IsWalkablePoint(const CVector& point) override;
  bool NewestStimulusFrom(const CEntity* source, int32_t type, CVector* at) override;
  // A ped's created-by change asks:
  void SetDefaultObjective(CPed* ped, int32_t kind, float speed) override;
  void ResetAIState(CPed* ped) override;
  void StepRecords(CPed* ped) override;
  void ProcessStimuli(CPed* ped) override;
  // The peds' social life: each frame's checks of a running exchange, the
  // apology after a hit, and who a ped socialises with.
  void EmotionsPreStep(CPed* ped) override;
  bool ShouldAllowApology(CPed* ped) override;
  bool IsReadyToBeKissed(CPed* ped) override;
  PedSocialFacts* SocialFactsOf(CPed* ped) override;
  bool CheckSocialActionInterrupted(CPed* ped) override;
  bool ShouldSocialize(CPed* ped) override;
  int32_t GreetRequestSlot(CPed* ped) override;
  void PlayerGreet(CPed* player, CPed* partner) override;
  void SetPlayerSocialSwitch(CPed* ped, int32_t entry, bool disable, bool on) override;
  void EndAmbientPairSocializing(CPed* ped) override;
  bool SocialPromptFacts(SocialPromptPlayerFacts* player, SocialPromptTargetFacts* target) override;
  bool ReadyToBeKissed(CPed* ped) override;
  CEntity* SocialPartner(const CPed* ped) override;
  void SetEmotionTowards(CPed* ped, CPed* target, int32_t emotion, bool lock,
                         bool keepLock) override;
  void SetWantsToSocializeWith(CPed* ped, CPed* target, bool endCurrent, int32_t pendingAction,
                               bool hostileAnswer) override;
  void SetSocialWaitTime(CPed* ped, int32_t ms) override;
  void StopSocializing(CPed* ped) override;
  void IncKissCount(CPed* ped) override;
  bool UpdateSocializing(CPed* ped) override;
  bool CompleteSocialAction(CPed* ped) override;
  void BeginPlayerSocializing(CPed* player, CPed* partner) override;
  void RecruitAlly(CPed* recruiter, CPed* ped, bool forced) override;
  void DismissAllAllies(CPed* ped) override;
  void LeaveLeader(CPed* ped) override;
  void SetAllyState(CPed* ped, int32_t state) override;
  void SetAllyMorale(CPed* ped, int32_t morale) override;
  bool EmotionTowards(CPed* ped, CPed* other, int32_t* emotion) override;
  void StepAIState(CPed* ped) override;
  void StepObjectives(CPed* ped) override;
  void StepTargeting(CPed* ped) override;
  bool SteerAlongRoute(CPed* ped, bool& ok) override;
  bool IsRoutePartial(CPed* ped) override;
  bool IsExcludedFrom(CPed* ped, const CVector& point) override;
  bool SchoolStimulus(CStimulus* stimulus, SchoolStimulusFacts* out) override;
  void MarkStimulusPunished(CStimulus* stimulus) override;
  void RemoveStimuliOf(CEntity* ped) override;
  bool InRestrictedZone(CPed* ped, const CVector& point) override;
  int32_t FactionPedCount(int32_t faction) override;
  int32_t PunishmentAlertLevel() override;
  bool ResponderSpawnPoint(const CVector& player, CVector& out) override;
  CPed* CreateResponder(int32_t faction, const CVector& at) override;
  int32_t MovePrecedence(CPed* ped) override;
  // The world's entities ask:
  void EnterObstacleList(CEntity* entity) override;
  void LeaveObstacleList(CEntity* entity) override;
  void UnregisterWalkable(CColModel* model) override;
  // The collision models ask of the walkable meshes:
  void RegisterWalkable(CColModel* model) override;
  CColModel* FindWalkable(uint16_t key) override;

  // The action-tree conditions ask, of a ped's perception, stimuli and objectives:
  bool CanSee(CPed* ped, CEntity* other) override;
  bool InVisionCone(CPed* ped, CEntity* other) override;
  bool CanSeeTracked(CPed* ped, CEntity* other) override;
  CEntity* Attacker(CPed* ped) override;
  CEntity* Focus(CPed* ped) override;
  void SetFocus(CPed* ped, CEntity* entity) override;
  CEntity* SensedEntity(CPed* ped) override;
  void SetSensedEntity(CPed* ped, CEntity* entity) override;
  bool CurrentStimulus(CPed* ped, uint32_t nowMs, ConditionStimulusFacts* out) override;
  bool HasObjectiveOfKind(CPed* ped, int32_t kind) override;
  bool CurrentObjective(CPed* ped, int32_t* kind, CEntity** entity) override;
  bool BreakPropOffset(CPed* ped, CVector* offset) override;
  bool HasAttackObjective(CPed* ped) override;
  // The objective tracks and the catch condition ask, of the objective queue:
  void RemoveCurrentObjective(CPed* ped) override;
  bool CurrentMoveObjective(CPed* ped, MoveObjectiveFacts* out) override;
  bool WanderObjectiveSpeed(CPed* ped, float* speed) override;
  bool QueueWanderObjective(CPed* ped, float speed, bool atFront) override;
  bool QueueFleeObjective(CPed* ped, CEntity* from, bool atFront) override;
  bool QueueExitVehicleObjective(CPed* driver) override;
  void ClearObjectives(CPed* ped) override;
  void RemoveObjectivesOfKind(CPed* ped, int32_t kind) override;
  bool QueueMoveObjective(CPed* ped, const CVector& at, float speed, float radius) override;
  bool QueueMoveToStimulusObjective(CPed* ped, float speed, bool respect) override;
  CEntity* FleeObjectiveEntity(CPed* ped) override;
  bool CurrentStimulusPlace(CPed* ped, CEntity** entity, CVector* at) override;
  bool FacingObjective(CPed* ped, int32_t* kind, float* heading, bool* doneWhenFacing) override;
  // The objective tracks ask (ai/errand_answers.cpp):
  bool QueueAttackObjective(CPed* ped, bool onPlayer, int32_t option, bool inferFlags,
                            bool append) override;
  bool QueueAttackPedObjective(CPed* ped, CEntity* target, int32_t flags, bool append) override;
  bool QueueBreakPropObjective(CPed* ped, bool skipReach) override;
  bool QueueAttackVehicleObjective(CPed* ped) override;
  bool QueueBallObjective(CPed* ped, int32_t kind, CEntity* partner, int32_t durationMs) override;
  bool QueueSlingerObjective(CPed* ped, int32_t durationMs) override;
  void FinishBallPass(CPed* ped) override;
  CEntity* BallPartner(CPed* ped) override;
  // The path tracks ask (ai/errand_answers.cpp):
  bool FollowPathOrder(CPed* ped, FollowPathFacts* out) override;
  void StoreFollowPathOrder(CPed* ped, const FollowPathFacts& place) override;
  bool PathWaypoint(int32_t path, int32_t index, PathWaypointFacts* out) override;
  bool PathWaypointAction(int32_t path, int32_t index, int32_t action, int32_t* kind,
                          float* heading, float* seconds) override;
  void PathWaypointEvent(CPed* ped, int32_t event, int32_t path, int32_t point,
                         int32_t action) override;
  int32_t PathPointsReached() override { return pathPointsReached_; }
  // The tandems (a helper and the ped it assists), kept in their combat records.
  CPed* TandemHelper(CPed* ped) override;
  CPed* TandemPartner(CPed* ped) override;
  void SetTandem(CPed* helper, CPed* partner) override;
  void ClearTandemPartner(CPed* ped) override;

  // Targeting asks, of the ped's attitudes:
  int32_t OwnAttitude(const CPed* ped, int32_t type) override;
  void SetOwnAttitude(CPed* ped, int32_t type, int32_t attitude) override;
  void ResetOwnAttitudes(CPed* ped) override;
  // The combat record (ai/perception/ped_combat.h) answers:
  int32_t CombatZone(CPed* ped) override;
  bool IsInCombat(CPed* ped) override;
  bool IsFighting(CPed* ped) override;
  bool IsTargetOutOfReach(CPed* ped, CPed* target, float reach, float height) override;
  bool IsInAttackCone(CPed* ped, CPed* attacker) override;
  bool IsLineOfFireClear(CPed* ped, CEntity* target, int32_t flags) override;
  bool IsLineOfAttackClearFrom(CPed* ped, const CVector& from, CEntity* target,
                               int32_t flags) override;
  bool HoldsRangedWeapon(CPed* ped) override;
  bool HasRangedWeapon(CPed* ped) override;
  bool IsThreatenedBy(CPed* ped, CPed* other) override;
  bool ChooseRangedWeapon(CPed* ped) override;
  // The AI state's threat; the tethers and the guard the scripts set.
  CEntity* Threat(const CPed* ped) override;
  void SetThreat(CPed* ped, CEntity* threat) override;
  // The attacker memory: the ped's last attacker and its age, the threat it fights back.
  CEntity* RecentAttacker(CPed* ped, float* seconds) override;
  bool IsRememberedAttacker(CPed* ped, CEntity* attacker) override;
  void SetAttacker(CPed* ped, CEntity* attacker) override;
  void ClearRecentAttackers(CPed* ped) override;
  bool DropAttackObjective(CPed* ped, CEntity* on) override;
  void PrepareHumiliationByPlayer(CPed* ped) override;
  int32_t ProjectileCoverCount(CPed* ped) override;
  // The cover track's answers (ai/cover_answers.cpp):
  CoverOrderSource CurrentCoverOrder(CPed* ped, CoverFacts* out) override;
  void DefaultCoverSettings(CoverFacts* out) override;
  const void* FindCoverFor(CPed* ped) override;
  bool IsCoverListed(const void* point) override;
  bool UseCoverPoint(const void* point, CPed* ped, CoverFacts* out) override;
  void AddCoverTaker(CPed* threat, int32_t delta) override;
  void SetCoverFocusPoint(CPed* ped, const CVector* point) override;
  void LeaveCoverToAttack(CPed* ped, CEntity* threat) override;
  CEntity* GuardTarget(CPed* ped) override;
  void ClampToTether(CPed* ped, CVector* point, float margin) override;
  void LeaveCombat(CPed* ped) override;
  bool CurrentStimulusPeds(CPed* ped, int32_t* type, CPed** source, CPed** target) override;
  bool AIButes(CPed* ped, int32_t offset, float* value) override;
  bool HasFightToken(CPed* target, CPed* ped) override;
  bool SemaphoreFreeFor(CPed* target, CPed* ped) override;
  bool JoinCombatZone(CPed* ped, CPed* opponent, int32_t zone) override;
  bool RequestAttackSlot(CPed* ped) override;
  bool ZoneLimits(float* shortLimit, float* mediumLimit) override;
  bool AttackRightsTaken(CPed* ped) override;
  void LeaveAttackers(CPed* ped, CEntity* oldTarget) override;
  void ReleaseFightTokensHeldBy(CPed* target, CPed* ped) override;
  void EnableFightTokens(CPed* ped) override;
  void DisableFightTokens(CPed* ped, int32_t ms) override;
  void GrantAttackRights(CPed* target, CPed* ped) override;
  void ReleaseAttackRights(CPed* target, CPed* ped) override;
  void SetTargetSemaphore(CPed* target, CPed* ped, float seconds) override;
  // The cover manager (ai/population/cover_manager.h) answers:
  void RemoveCoverPoints(int32_t scriptId) override;
  int32_t TableAttitude(int32_t fromType, int32_t toType) override;
  // The fight's answers (ai/combat_answers.cpp):
  float MinEngageDistance(CPed* ped) override;
  void PushAttackObjective(CPed* ped, CEntity* on) override;
  void MoveAttackObjectiveFirst(CPed* ped, CEntity* on) override;
  CEntity* CycleAttackTarget(CPed* ped, CPed* target) override;
  bool AddVehicleAttackOrder(CPed* ped, CEntity* vehicle) override;
  bool AddBallGameOrder(CPed* ped, CPed* partner, int32_t kind, int32_t ms) override;
  bool ObjectiveTimeLimit(CPed* ped, int32_t* kind, int32_t* limitMs) override;

  // The per-ped records' answers (ai/record_answers.cpp): the navigator's scans and
  // steering, the AI state's entities, stimuli, tethers, movement history, the global
  // attitude modes, the AI attribute set and the population's small questions.
  void NavigatorRoute(CPed* ped) override;
  void NavigatorSteer(CPed* ped) override;
  uint32_t AvoidanceFlags(CPed* ped) override;
  CEntity* NavigatorTarget2(const CPed* ped) override;
  CEntity* EvaluatedEntity(CPed* ped) override;
  void SetEvaluatedEntity(CPed* ped, CEntity* entity) override;
  uint32_t* SightStartTime(CPed* ped) override;
  CEntity* EntityListCurrent(const CPed* ped) override;
  CEntity* LookAtTarget(const CPed* ped) override;
  bool ExcludesPed(const CPed* ped, const CPed* other) override;
  bool HearNewStimulus(CPed* ped, int32_t maxAgeMs) override;
  bool StimulusEntities(CPed* ped, CEntity** subject, CEntity** object) override;
  int32_t StimulusPriority(int32_t type) override;
  void AddBumpStimulus(CPed* source, CPed* target) override;
  void ClearStimuli() override;
  bool TetherInUse(CPed* ped) override;
  bool AnchorInsideTether(CPed* ped, float margin) override;
  bool MoveHistory(CPed* ped, CVector* ring, int32_t* index) override;
  bool CurrentPathValid(CPed* ped) override;
  bool IsHuge(CPed* ped) override;
  bool RumbleAmbient() override;
  bool RumbleMission() override;
  bool IgnoreTruants() override;
  bool SelectAIButes(const char* name) override;
  bool PopulationFastCulling() override;
  void PopulationPedDied(CPed* ped) override;
  bool TriggerDistances(PopulationTriggerDistances* out) override;
  bool CharacterPresent(uint32_t characterKey) override;
  void ResetObstacleList() override;
  void EnterSceneObstacle(CEntity* entity) override;
  void SetPathable(CPropAnim* prop, bool pathable) override;
  bool LineOfSightClear(const CVector& from, const CVector& to) override;
  bool StraightWalkClear(CPed* ped, const CVector& from, const CVector& to) override;
  bool WalkableNear(CPed* ped, const CVector& at) override;
  CEntity* WishedSocialPartner(const CPed* ped) override;
  // Bumps and giving way (ai/give_way_answers.cpp):
  bool IsSpecialBumpPair(const CPed* a, const CPed* b) override;
  bool KeepsWayFrom(CPed* ped, CPed* other) override;
  int32_t LeaderGivesWay(CPed* ped, CPed* other) override;
  // The peds' targeting asks (ai/ai_provider_targeting.cpp):
  void TargetButes(const CPed* ped, PedTargetButes& out) override;
  bool TargetFocus(const CPed* ped, CEntity** focus) override;
  int32_t TargetObjectiveKind(const CPed* ped) override;
  CEntity* TargetObjectiveEntity(CPed* ped, int32_t* kind) override;
  // The script functions a ped's AI holds (ai/ai_provider_callbacks.cpp):
  ObjectiveCallbackSlot* PlayerSocialCallback(CPed* ped, int32_t entry) override;
  bool RunPlayerSocialCallback(CPed* ped, int32_t action) override;
  void RunThreatCallback(CPed* ped) override;
  // The objectives the peds put in a queue (ai/ai_provider_objectives.cpp):
  bool QueueFaceHeadingObjective(CPed* ped, float heading) override;
  // The target kinds ask, of a pickup objective (ai/ai_provider_pickups.cpp):
  CEntity* PickupEntity(const CPed* ped) override;

 private:
  int32_t pathPointsReached_ = 0;
};

// Next-node choices of wandering peds on sidewalk nodes since the last reset.
int32_t WanderNodeArrivals();
void ResetWanderNodeArrivals();
