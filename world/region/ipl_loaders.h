#pragma once
// The loaders that turn an IPL file's records into the world: buildings,
// dummy objects, prop-anims and projectiles from instances; occlusion
// volumes; perimeters, triggers, point lists, paths, POI lists, props and
// rails from the world-data sections. Every created thing carries the index
// of the slot that made it (its IPL byte), so the store can remove it again.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "world/region/ipl_file.h"

class CEntity;
class Trigger;
struct CIplSlot;

// What the loaders ask of the subsystems above the world or not yet built.
// Unset members create nothing.
struct IplLoaderHooks {
  // The mission manager's condition of a special instance.
  bool (*missionCondition)(uint32_t second, uint32_t first) = nullptr;
  // The collectible of an object id: -1 none; `available` false when it is
  // collected or not available.
  int32_t (*findCollectible)(uint32_t objectId, bool* available) = nullptr;
  // A prop-anim of the model with the default trigger, placed and set up
  // (area, creation value, collectible); null when none was made.
  CEntity* (*createPropAnim)(int32_t model, Trigger* trigger,
                             const IplFileFormat::Instance& r) = nullptr;
  // A projectile object placed from a record; null when none was made.
  CEntity* (*createProjectile)(const IplFileFormat::Projectile& r) = nullptr;
  // An occlusion volume at its centre: the record's four values (length,
  // width, height, angle in degrees) and the area of the slot that read it.
  void (*addOccluder)(const CVector& position, const uint32_t (&volume)[4], int32_t area) = nullptr;
  // A trigger's prop: created and returned, or null.
  CEntity* (*createTriggerProp)(Trigger* trigger, bool dtName) = nullptr;
  // Whether the trigger's model allows it in the current season kind.
  bool (*seasonAllowsProp)(int32_t model) = nullptr;
  // Paths, POIs and rails (their owners fill these).
  void (*addPath)(int32_t ipl, HashID key, uint8_t a, uint8_t b) = nullptr;
  void (*addPathPoint)(const uint32_t (&first)[3], const uint32_t (&second)[3],
                       const uint32_t (&third)[3]) = nullptr;
  void (*addPoiList)(int32_t ipl, HashID key, uint32_t value) = nullptr;
  void (*addPoi)(int32_t ipl, const char* const (&names)[4], uint32_t value,
                 const float (&position)[3], const float (&second)[3],
                 const uint32_t (&values)[14]) = nullptr;
  CEntity* (*createRail)(int32_t ipl, const char* name, uint32_t value, const float* xyz,
                         uint32_t points) = nullptr;
  // Current area for trigger props; unset: area 0.
  int32_t (*currentArea)() = nullptr;
};
IplLoaderHooks& GetIplLoaderHooks();

// Widens the slot's pool-index range of the entity's kind.
void RecordIplEntity(CIplSlot& slot, CEntity* entity);
// Sets an instance's orientation from its quaternion.
void SetInstanceOrientation(CEntity* entity, float x, float y, float z, float w);

// One load of one slot.
class IplLoaderImpl : public IplFileFormat::IplLoader {
 public:
  IplLoaderImpl(CIplSlot& slot, int32_t index, bool whole, bool boundsOnly);
  ~IplLoaderImpl() override;
  IplFileFormat::SectionLoader* GetSectionLoader(uint32_t) override;

  class SectionLoaderImpl;

 private:
  SectionLoaderImpl* m_sections;
};

// Pending trigger props: created once their trigger exists.
void AddPendingTriggerProp(HashID triggerKey, int32_t ipl, bool dtName);
void CreatePendingTriggerProps(CIplSlot* (*slotOf)(int32_t ipl));
int32_t GetPendingTriggerPropCount();
void ClearPendingTriggerProps();
// The state reset: no pending trigger props, no current perimeter.
void ResetIplLoaderState();
