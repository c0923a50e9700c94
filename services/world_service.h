#pragma once
// What the rest of the game asks of the world's upper folders: areas, region streaming, placement,
// the world's queries (`world/region`, `world/queries`). Its provider: world/region/world_provider.
#include <string>

#include "services/service_slot.h"
#include "services/service_types.h"

class WorldService {
 public:
  virtual ~WorldService() = default;

  // The action trees' melee collision track asks, of the world's queries:
  virtual bool IsEntityVisible(CEntity* /*entity*/) { return false; }
  virtual bool LineBlocked(const CVector& /*from*/, const CVector& /*to*/) { return false; }
  // The objects or props of the sector cells around the bone that are
  // visible, within reach, touched by the sphere, destructible, not
  // destroyed and not behind a wall.
  virtual int32_t TouchedObjects(const CVector& /*bone*/, const CVector& /*start*/,
                                 float /*radius*/, float /*reach*/, CEntity** /*out*/,
                                 int32_t /*max*/) {
    return 0;
  }
  // Region streaming asks of the areas' unbuilt parts:
  // Whether an area lies outdoors; only the main map does while the area list is unbuilt.
  virtual bool IsExteriorArea(int32_t area) { return area == 0; }
  // The sky asks of the current area: how far ahead of the camera the ground meets the horizon.
  virtual float HorizonDistance() { return 500.0f; }
  // The second area shown beside the current one; -1 none.
  virtual int32_t SecondArea() { return -1; }
  // The world scan asks: whether the second area's preload has its
  // model-request option on (its models are asked for out of range).
  virtual bool SecondAreaRequestsModels() { return false; }

  // The liquids ask of the areas' unbuilt parts:
  // Whether the current area lies outdoors, where the sea is; outdoors while the area list is
  // unbuilt.
  virtual bool CurrentAreaIsExterior() { return true; }

  // The collision store asks of the areas' unbuilt parts:
  // An area's code by its name; -1 when unknown.
  virtual int32_t AreaCodeFromName(const char* /*name*/) { return -1; }
  // The area the player is in.
  virtual int32_t CurrentArea() { return 0; }
  // Interactive music asks: the player stands inside the named trigger.
  virtual bool PlayerInsideNamedTrigger(const char* /*name*/) { return false; }
  // The active extra scene's area and position; false when none is active.
  virtual bool ExtraScene(int32_t& /*area*/, CVector& /*position*/) { return false; }
  // A ped's tether to a trigger area asks:
  // A trigger has the index.
  virtual bool TriggerExists(int32_t /*index*/) { return false; }
  // The trigger's area holds the point, widened by the margin.
  virtual bool TriggerContains(int32_t /*index*/, const CVector& /*point*/, float /*margin*/) {
    return true;
  }
  // Moves the point inside the trigger's area; false when it cannot.
  virtual bool ClampIntoTrigger(int32_t /*index*/, CVector& /*point*/, float /*margin*/) {
    return true;
  }
  // The point pulled `inset` inside the trigger's area; false leaves `out` alone.
  virtual bool PullInsideTrigger(int32_t /*index*/, const CVector& /*point*/, float /*inset*/,
                                 CVector& /*out*/) {
    return false;
  }

  // A ped's control step asks:
  // The current area is the exterior, for the out-of-world check (which
  // stays off while no one answers).
  virtual bool CurrentAreaIsExteriorForPeds() { return false; }
  // A vertical test from z + 50 down to -50 finds the world shell.
  virtual bool ShellGroundBelow(float /*x*/, float /*y*/, float /*z*/) { return false; }
  // The triggers the ped stands in.
  virtual void ProcessPedTriggers(CPed* /*ped*/) {}
  // A ped that goes leaves every trigger it stood in, with no event.
  virtual void RemovePedFromTriggers(CPed* /*ped*/) {}
  // A flying projectile (its slot and entity) in the triggers; gone, it leaves them.
  virtual void ProcessProjectileTriggers(int32_t /*slot*/, CEntity* /*projectile*/) {}
  virtual void RemoveProjectileFromTriggers(int32_t /*slot*/) {}
  // The action-tree conditions ask, of the props:
  // The usage record of an animated prop; false when it keeps none.
  virtual bool PropUsage(CEntity*, ConditionPropUsage*) { return false; }

  // The ped-state conditions ask, of the world's queries:
  // Whether the area is clear of the kinds, and what stands there if not.
  virtual bool IsAreaClear(const CVector& /*at*/, float /*radius*/, int32_t /*kinds*/,
                           CEntity** /*found*/) {
    return false;
  }
  // The first ped a line meets; null when none.
  virtual CEntity* FirstPedOnLine(const CVector& /*a*/, const CVector& /*b*/) { return nullptr; }

  // The ground, mounting, prop and hit conditions ask, of the world's queries. A query that
  // returns whether it was answered leaves its caller to choose without one.
  // A swept sphere with the sweep's options for its duration alone.
  virtual bool SweptSphere(const SphereSweep&, bool* /*hit*/) { return false; }
  virtual bool LineHit(const CVector& /*a*/, const CVector& /*b*/, uint32_t /*lists*/,
                       bool* /*hit*/) {
    return false;
  }
  // A vertical line down to bottomZ: whether it hit, and the contact height.
  virtual bool VerticalLine(const CVector& /*from*/, float /*bottomZ*/, uint32_t /*lists*/,
                            bool* /*hit*/, float* /*hitZ*/) {
    return false;
  }
  // The ground height below a point; false for none.
  virtual bool GroundHeightBelow(const CVector& /*at*/, uint32_t /*lists*/, float* /*height*/) {
    return false;
  }
  // The world transform of a named socket of the entity.
  virtual bool Socket(CEntity*, HashID /*key*/, CMatrix* /*out*/) { return false; }
  // The move speed of a physical entity (units per time step).
  virtual bool MoveSpeed(CEntity*, CVector* /*out*/) { return false; }

  // The weapon and hit conditions ask, of the model table:
  // The weapon model a name names; -1 for none, or "unarmed".
  virtual int32_t WeaponModelIndex(const char* /*name*/) { return -1; }
  virtual bool ModelHasName(int32_t /*model*/, HashID /*key*/) { return false; }
  // The main heap asks, before it gives up on a request:
  // Streaming removes items until the heap's largest free block reaches `bytes`.
  virtual void MakeRoomInMainHeap(uint32_t /*bytes*/) {}

  // The pads and the user-input manager ask:
  // An area transition is running.
  virtual bool IsAreaTransitionRunning() { return false; }
  // The record value of the item streaming is reading now, or -1.
  virtual int32_t StreamingReadRecordValue() { return -1; }
  // Objects ask:
  // Whether a linked model is loaded or on its way; unanswered, it counts as
  // such, so nothing is requested.
  virtual bool IsModelLoadedOrRequested(int32_t /*model*/) { return true; }
  virtual void RequestModel(int32_t /*model*/) {}
  // The world's entities ask of the collision models and the collision store:
  // A model's box and sphere; false: it has none (the entity is a point).
  virtual bool ColModelBoundsOf(const CColModel* /*model*/, ColModelBounds& /*out*/) {
    return false;
  }
  // True when ColModelBoundsOf answers with the model's own box and sphere,
  // so the entities' bounds tests read them in place.
  bool ColModelBoundsAreModels() const { return boundsAreModels_; }
  // Whether a model collides at all.
  virtual bool ColModelCollides(const CColModel* /*model*/) { return true; }
  // Whether a model is the shared empty one.
  virtual bool IsSharedEmptyColModel(const CColModel* /*model*/) { return false; }
  // Whether a model holds a walkable mesh.
  virtual bool ColModelHasWalkable(const CColModel* /*model*/) { return false; }
  // The entity a model belongs to, and setting it (a walkable mesh registers with its owner).
  virtual CEntity* ColModelEntity(const CColModel* /*model*/) { return nullptr; }
  virtual void SetColModelEntity(CColModel* /*model*/, CEntity* /*entity*/) {}
  // Grows the collision store area that holds a model to include `rect`.
  virtual void GrowColStoreRect(const CColModel* /*model*/, const CRect& /*rect*/) {}

  // The world's entities ask of the world's line tests:
  // A vertical line from `from` down to `toZ`: the hit point and surface normal; false: no hit.
  virtual bool TestVerticalLine(const CVector& /*from*/, float /*toZ*/, CVector& /*hitPoint*/,
                                CVector& /*hitNormal*/) {
    return false;
  }

  // The world's weather effect asks:
  // CurrentAreaIsExteriorForPeds, above: the weather effects ask it too.
  // Whether a line hits a building, vehicle, ped or object, the player aside (a roof).
  virtual bool LineHitIgnoringPlayer(const CVector& /*from*/, const CVector& /*to*/) {
    return false;
  }
  // The streaming core asks of region streaming, which walks the sectors above it:
  // Takes render objects from the sectors until `bytes` fit for item `id`.
  virtual void DeleteModelsFromSectors(uint32_t /*bytes*/, int32_t /*id*/, bool /*force*/) {}
  // The per-frame world step of the streaming update.
  virtual void UpdateWorldStreaming() {}
  // A placement file read from the archive's directory: its slot is found or
  // added and sized from the bytes.
  virtual void MeasurePlacementFile(const char* /*name*/, const uint8_t* /*bytes*/,
                                    uint32_t /*size*/) {}

  // The world's gravity and underwater tests ask of the world's line tests:
  // The ground probe: whether the vertical line from `from` down to `toZ` hits; false leaves
  // the answer to the world's own probe of its buildings.
  virtual bool ProbeGround(const CVector& /*from*/, float /*toZ*/, bool& /*hit*/) { return false; }
  // A line against one entity's collision model.
  virtual bool LineHitsEntity(const CVector& /*from*/, const CVector& /*to*/, CEntity* /*entity*/) {
    return false;
  }
  // The first-person crosshair asks: the first thing a line meets among the lists the flags
  // name, its point and its entity (null for none); false when nothing is hit.
  virtual bool FirstLineHit(const CVector& /*from*/, const CVector& /*to*/, uint32_t /*flags*/,
                            CVector* /*at*/, CEntity** /*entity*/) {
    return false;
  }

  // The rides and prop-anims ask of the area transitions:
  // The current area as the transitions keep it; false while nobody keeps one (every prop then
  // draws, and the fun carts do not).
  virtual bool TransitionArea(int32_t& /*area*/) { return false; }

  // Prop-anims ask of placement and the area transitions (TransitionArea and SecondArea, above):
  // The prop model a trigger names; -1 for none.
  virtual int32_t TriggerPropModel(const TriggerRecord* /*trigger*/) { return -1; }
  // A door the player pushes, handed to the area transitions; false while one runs.
  virtual bool TakeDoor(CPropAnim* /*door*/) { return false; }
  // The door leads to an exterior area.
  virtual bool DoorLeadsOutside(const CPropAnim* /*door*/) { return false; }

  // A level file asks of the world's entities:
  // The dummies put on the ground once the level is read.
  virtual void PlaceDummiesOnGround() {}

  // The texture store asks of streaming:
  virtual void RequestStreamingItem(int32_t /*id*/, int32_t /*flags*/) {}
  virtual void RemoveStreamingItem(int32_t /*id*/) {}

  // The action-tree conditions ask, of the places a ped stands in:
  // The index of a named point list; -1 when there is none.
  virtual int32_t FindPointList(const char* /*name*/) { return -1; }
  // The first point of a list; false when the list is missing or empty.
  virtual bool FirstPointOfList(int32_t /*index*/, CVector* /*at*/) { return false; }
  // The index of a named trigger; -1 when there is none.
  virtual int32_t FindTrigger(const char* /*name*/) { return -1; }
  virtual bool InTrigger(int32_t /*index*/, const CVector& /*at*/) { return false; }
  virtual bool InTriggerOfType(uint8_t /*type*/, const CVector& /*at*/) { return false; }
  // The hardness (0..3) of a surface type.
  virtual bool SurfaceHardness(int32_t /*surface*/, int32_t* /*hardness*/) { return false; }

  // The action-tree state, weapon and world conditions ask, of the model records and areas:
  // The index of the model with that name key among [first, last]; -1 when none.
  virtual int32_t FindModelInRange(HashID /*key*/, int32_t /*first*/, int32_t /*last*/) {
    return -1;
  }
  // The item-count limit of a model's object attributes; false without them.
  virtual bool ObjectCountLimit(int32_t /*modelIndex*/, int32_t* /*count*/) { return false; }
  // The current area; false while nobody says.
  virtual bool CurrentAreaKnown(int32_t* /*area*/) { return false; }

  // The sound's volume rules ask:
  // The area transition's fade while it runs; false when none runs.
  virtual bool AreaTransitionFade(float& /*value*/) { return false; }

  // Prop-anims ask of the world data's triggers:
  // A trigger's slot in the world data's pool; -1 for none or before the data exists.
  virtual int32_t TriggerIndex(const TriggerRecord* /*trigger*/) { return -1; }
  // The trigger in a slot (slot 0 is the placeholder a prop without its own takes).
  virtual TriggerRecord* TriggerAt(int32_t /*slot*/) { return nullptr; }

  // The prop-anim model records ask, placing what a prop spawns:
  // Where an entity stands; false for none.
  virtual bool EntityPosition(const CEntity* /*entity*/, CVector& /*out*/) { return false; }

  // The model records' memory report asks of the entity pools:
  // Appends one usage line per logged pool; nothing before the pools exist.
  virtual void AppendPoolUsage(std::string& /*out*/) {}

  // The player slot asks, of the zones:
  // The zone factor at a point; false keeps the one the slot holds.
  virtual bool ZoneFactorAt(float /*x*/, float /*y*/, float& /*factor*/) { return false; }

  // The projectile condition asks, of the model table:
  // The model index of a name within [first, last]; -1 for none.
  virtual int32_t ModelByNameInRange(const char* /*name*/, int32_t /*first*/, int32_t /*last*/) {
    return -1;
  }

  // The ped commands ask:
  // A model's name by index (the model table keeps keys); null: the name comes from the list of
  // models the game names.
  virtual const char* ModelName(int32_t /*model*/) { return nullptr; }

  // The model records ask of streaming, which sits above them:
  // An animation group's id by name; -1 for none.
  virtual int32_t FindAnimGroup(const char* /*name*/) { return -1; }
  // The package holding an animation group and the group's index in it; null for none.
  virtual AM_Hierarchy* AnimGroupPackage(int32_t /*id*/, int32_t* /*localIndex*/) {
    return nullptr;
  }
  // Reads the images' placement directories into the streaming directory.
  virtual void LoadImagePlacementDirectories() {}
  // Requests an action tree that stays loaded, then reads every request at once.
  virtual void RequestKeptActionTree(int32_t /*tree*/) {}
  virtual void LoadAllRequestedModels(bool /*priorityOnly*/) {}
  // The node bank an action tree's top node gave its users; null for none.
  virtual void* ActionTreeBank(int32_t /*tree*/) { return nullptr; }
  virtual void SetActionTreeBank(int32_t /*tree*/, void* /*bank*/) {}
  // A ped model's seasonal stand-in: the extra directory entry named by a key
  // (-1 for none), and the swap of a model's read location to it.
  virtual int32_t FindExtraObjectEntry(HashID /*key*/) { return -1; }
  virtual void SwapItemLocation(int32_t /*model*/, int32_t /*extraIndex*/) {}
  // An action tree's entry in the reference pool by name (-1 for none), and one
  // more use of an entry.
  virtual int32_t ActionTreeByName(const char* /*name*/) { return -1; }
  virtual void AddActionTreeUse(int32_t /*tree*/) {}

  // The prop conditions ask, of the props, the model table and streaming:
  // The prop's animated instance has its model.
  virtual bool PropModelLoaded(CEntity* /*prop*/) { return false; }
  // The spawner's id when a spawner other than the default made the prop, else the id it was
  // created with; 0 unknown.
  virtual HashID PropUniqueId(CEntity* /*prop*/) { return 0; }
  // The first model of the key among the prop-anim models; -1 none.
  virtual int32_t PropAnimModel(HashID /*key*/) { return -1; }
  // A model's streaming state (1 loaded, 2 requested); false while no one knows.
  virtual bool ModelStreamState(int32_t /*model*/, int32_t* /*state*/) { return false; }
  // The model is being read now.
  virtual bool ModelLoading(int32_t /*model*/) { return false; }
  // The height of the bounding box of the prop model's collision model; false without one.
  virtual bool PropCollisionHeight(CEntity* /*prop*/, float* /*height*/) { return false; }
  // The nearest entity of a model in the object lists; null when none.
  virtual CEntity* NearestOfModel(int32_t /*model*/, const CVector& /*at*/, float /*radius*/) {
    return nullptr;
  }
  // The model is one of the reserved special models.
  virtual bool IsReservedSpecialModel(int32_t /*model*/) { return false; }

  // The script host asks, as it lets a script's models and objects go:
  // Drops the mission hold on a model.
  virtual void ReleaseMissionModel(int32_t /*model*/) {}
  // A weapon's model, released with its dependants rather than alone.
  virtual bool IsWeaponModel(int32_t /*model*/) { return false; }
  virtual void ReleaseWeaponModel(int32_t /*model*/) {}
  // The object handle's slot and generation still match.
  virtual bool ObjectResolves(int32_t /*handle*/) { return false; }
  // Releases the object's model and destroys it.
  virtual void DeleteScriptObject(int32_t /*handle*/) {}

  // The script host asks, of the world data (FindTrigger and TriggerAt, above, it asks too):
  // Unloads a world data group (paths, point lists, triggers, points of interest).
  virtual void UnloadWorldData(int32_t /*group*/) {}
  // The index the PATH, MODELENUM and POI tables give a name; -1 for an unknown name.
  virtual int32_t FindPath(const char* /*name*/) { return -1; }
  virtual int32_t FindModel(const char* /*name*/) { return -1; }
  virtual int32_t FindPoi(const char* /*name*/) { return -1; }
  // The prop made from the trigger at an index, a script's event key; null for none.
  virtual CPropAnim* PropForTrigger(int32_t /*index*/) { return nullptr; }

  // The story's tracks ask:
  // The position of a named point list; false when none has the name.
  virtual bool PointListPosition(const char* /*name*/, CVector& /*out*/) { return false; }
  // The trigger index of a prop; -1 for none.
  virtual int32_t PropTriggerIndex(const CEntity* /*prop*/) { return -1; }
  // The next area transition's fade settings.
  virtual void SetNextTransitionFade(bool /*use*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}

 protected:
  bool boundsAreModels_ = false;
};

namespace svc {
inline WorldService& World() { return ServiceSlot<WorldService>::Get(); }
}  // namespace svc
