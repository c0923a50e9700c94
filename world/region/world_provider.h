#pragma once
// The answers the world's upper folders give the rest of the game.
#include "services/world_service.h"

class WorldProvider : public WorldService {
 public:
  WorldProvider() { boundsAreModels_ = true; }
  // A melee swing's objects (swing_sweep.cpp).
  int32_t TouchedObjects(const CVector& bone, const CVector& start, float radius, float reach,
                         CEntity** out, int32_t max) override;
  // The conditions' world queries.
  bool SweptSphere(const SphereSweep& sweep, bool* hit) override;
  bool LineHit(const CVector& a, const CVector& b, uint32_t lists, bool* hit) override;
  bool FirstLineHit(const CVector& from, const CVector& to, uint32_t flags, CVector* at,
                    CEntity** entity) override;
  bool PointListPosition(const char* name, CVector& out) override;
  bool VerticalLine(const CVector& from, float toZ, uint32_t lists, bool* hit, float* z) override;
  bool GroundHeightBelow(const CVector& at, uint32_t lists, float* height) override;
  bool Socket(CEntity* e, HashID key, CMatrix* out) override;
  bool MoveSpeed(CEntity* e, CVector* out) override;
  // The model table, for the conditions.
  int32_t WeaponModelIndex(const char* name) override;
  bool ModelHasName(int32_t model, HashID key) override;
  void MakeRoomInMainHeap(uint32_t bytes) override;

  bool IsAreaTransitionRunning() override;
  // The world's entities ask of the collision models and the collision store:
  // Final: the entities read the model's bounds in place for this answer.
  bool ColModelBoundsOf(const CColModel* model, ColModelBounds& out) override final;
  bool ColModelCollides(const CColModel* model) override;
  bool IsSharedEmptyColModel(const CColModel* model) override;
  bool ColModelHasWalkable(const CColModel* model) override;
  CEntity* ColModelEntity(const CColModel* model) override;
  void SetColModelEntity(CColModel* model, CEntity* entity) override;
  void GrowColStoreRect(const CColModel* model, const CRect& rect) override;
  // The streaming core asks of region streaming:
  void DeleteModelsFromSectors(uint32_t bytes, int32_t id, bool force) override;
  void UpdateWorldStreaming() override;
  void MeasurePlacementFile(const char* name, const uint8_t* bytes, uint32_t size) override;

  // The rides and prop-anims ask of the area transitions:
  bool TransitionArea(int32_t& area) override;
  // Prop-anims ask of placement and the area transitions:
  int32_t TriggerPropModel(const TriggerRecord* trigger) override;
  bool TakeDoor(CPropAnim* door) override;
  bool DoorLeadsOutside(const CPropAnim* door) override;
  // The model records ask of the areas:
  int32_t CurrentArea() override;
  // The sky asks of the area transitions:
  float HorizonDistance() override;

  // The action-tree conditions ask, of the places a ped stands in:
  int32_t FindPointList(const char* name) override;
  int32_t FindPath(const char* name) override;
  bool FirstPointOfList(int32_t index, CVector* at) override;
  int32_t FindTrigger(const char* name) override;
  bool InTrigger(int32_t index, const CVector& at) override;
  // Prop-anims ask of the world data's triggers:
  int32_t TriggerIndex(const TriggerRecord* trigger) override;
  bool PropUsage(CEntity* prop, ConditionPropUsage* out) override;
  int32_t PropTriggerIndex(const CEntity* prop) override;
  // The prop-anim a trigger's prop was made as; null for none.
  CPropAnim* PropForTrigger(int32_t index) override;
  // The prop conditions' model questions.
  int32_t PropAnimModel(HashID key) override;
  bool PropCollisionHeight(CEntity* prop, float* height) override;
  TriggerRecord* TriggerAt(int32_t slot) override;
  // The prop-anim model records ask, placing what a prop spawns:
  bool EntityPosition(const CEntity* entity, CVector& out) override;
  // The model records' memory report asks of the entity pools:
  void AppendPoolUsage(std::string& out) override;
  // The model records ask of streaming:
  int32_t FindAnimGroup(const char* name) override;
  void ReleaseMissionModel(int32_t model) override;
  bool IsWeaponModel(int32_t model) override;
  void ReleaseWeaponModel(int32_t model) override;
  bool ObjectResolves(int32_t handle) override;
  void DeleteScriptObject(int32_t handle) override;
  AM_Hierarchy* AnimGroupPackage(int32_t id, int32_t* localIndex) override;
  void LoadImagePlacementDirectories() override;
  void RequestKeptActionTree(int32_t tree) override;
  void LoadAllRequestedModels(bool priorityOnly) override;
  void* ActionTreeBank(int32_t tree) override;
  void SetActionTreeBank(int32_t tree, void* bank) override;
  int32_t FindExtraObjectEntry(HashID key) override;
  void SwapItemLocation(int32_t model, int32_t extraIndex) override;
  int32_t ActionTreeByName(const char* name) override;
  void AddActionTreeUse(int32_t tree) override;
  // The texture store and the prop conditions ask streaming for items by id.
  void RequestStreamingItem(int32_t id, int32_t flags) override;
  void RemoveStreamingItem(int32_t id) override;

  // Streaming's record states, its linked-model requests and its read error
  // (world_provider_streaming.cpp).
  bool ModelStreamState(int32_t model, int32_t* state) override;
  bool ModelLoading(int32_t model) override;
  bool IsModelLoadedOrRequested(int32_t model) override;
  void RequestModel(int32_t model) override;
  int32_t StreamingReadRecordValue() override;

  // The trigger pool's tests for tethers, the conditions and the music
  // (world_provider_triggers.cpp).
  bool TriggerExists(int32_t index) override;
  bool TriggerContains(int32_t index, const CVector& point, float margin) override;
  bool ClampIntoTrigger(int32_t index, CVector& point, float margin) override;
  bool PullInsideTrigger(int32_t index, const CVector& point, float inset, CVector& out) override;
  bool InTriggerOfType(uint8_t type, const CVector& at) override;
  bool PlayerInsideNamedTrigger(const char* name) override;

  // The model table by name (world_provider_models.cpp).
  int32_t FindModel(const char* name) override;
  int32_t FindModelInRange(HashID key, int32_t first, int32_t last) override;
  int32_t ModelByNameInRange(const char* name, int32_t first, int32_t last) override;

  // The world's line and ground tests (world_provider_queries.cpp).
  bool TestVerticalLine(const CVector& from, float toZ, CVector& hitPoint,
                        CVector& hitNormal) override;
  bool ProbeGround(const CVector& from, float toZ, bool& hit) override;
  bool LineHitsEntity(const CVector& from, const CVector& to, CEntity* entity) override;
  bool ShellGroundBelow(float x, float y, float z) override;
  CEntity* NearestOfModel(int32_t model, const CVector& at, float radius) override;
  bool LineHitIgnoringPlayer(const CVector& from, const CVector& to) override;
  CEntity* FirstPedOnLine(const CVector& a, const CVector& b) override;

  // The melee tracks' sight of a victim (world_provider_sight.cpp).
  bool IsEntityVisible(CEntity* entity) override;
  bool LineBlocked(const CVector& from, const CVector& to) override;

  // The second area's preload, the transitions' fade, the world data groups
  // and the dummies (world_provider_areas.cpp).
  int32_t SecondArea() override;
  bool SecondAreaRequestsModels() override;
  bool ExtraScene(int32_t& area, CVector& position) override;
  bool AreaTransitionFade(float& value) override;
  void SetNextTransitionFade(bool use, int32_t a, int32_t b, int32_t c) override;
  void UnloadWorldData(int32_t group) override;
  void PlaceDummiesOnGround() override;

  // The prop conditions' model and id of a prop (world_provider_props.cpp).
  bool PropModelLoaded(CEntity* prop) override;
  HashID PropUniqueId(CEntity* prop) override;
};
