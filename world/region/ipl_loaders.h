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

// What the loaders ask of the subsystems above the world: one table per
// owner, each filled wholly by its owner. Empty members create nothing. The
// world's own prop-anims, trigger props, rails, points of interest,
// occluders and current area are direct calls.

// The persistent entities (`story/missions`): the condition of a special
// instance, asked with the kind and then the mission's key. Empty: the
// instance is not placed.
struct IplLoaderMissionHooks {
  bool (*missionCondition)(uint32_t second, uint32_t first) = nullptr;
};
void SetIplLoaderMissionHooks(const IplLoaderMissionHooks& hooks);
const IplLoaderMissionHooks& GetIplLoaderMissionHooks();

// The collectibles (`gameplay`; not built): the collectible of an object id,
// -1 none; `available` false when it is collected or not available.
struct IplLoaderGameplayHooks {
  int32_t (*findCollectible)(uint32_t objectId, bool* available) = nullptr;
};
void SetIplLoaderGameplayHooks(const IplLoaderGameplayHooks& hooks);
const IplLoaderGameplayHooks& GetIplLoaderGameplayHooks();

// Projectiles (`weapons`; not built): a projectile object placed from a
// record; null when none was made.
struct IplLoaderProjectileHooks {
  CEntity* (*createProjectile)(const IplFileFormat::Projectile& r) = nullptr;
};
void SetIplLoaderProjectileHooks(const IplLoaderProjectileHooks& hooks);
const IplLoaderProjectileHooks& GetIplLoaderProjectileHooks();

// The seasons (not built): whether the trigger's model allows it in the
// current season kind. Empty: always.
struct IplLoaderSeasonHooks {
  bool (*seasonAllowsProp)(int32_t model) = nullptr;
};
void SetIplLoaderSeasonHooks(const IplLoaderSeasonHooks& hooks);
const IplLoaderSeasonHooks& GetIplLoaderSeasonHooks();

// The audio manager (`audio`; not built): the sound word a point stores
// (sound id and bank id) for a sound of the loaded bank. Empty: no sound.
struct IplLoaderAudioHooks {
  bool (*loadedBankSound)(const char* name, uint32_t* sound) = nullptr;
};
void SetIplLoaderAudioHooks(const IplLoaderAudioHooks& hooks);
const IplLoaderAudioHooks& GetIplLoaderAudioHooks();

// The path network (`ai/paths`; not built).
struct IplLoaderPathHooks {
  void (*addPath)(int32_t ipl, HashID key, uint8_t a, uint8_t b) = nullptr;
  void (*addPathPoint)(const uint32_t (&first)[3], const uint32_t (&second)[3],
                       const uint32_t (&third)[3]) = nullptr;
};
void SetIplLoaderPathHooks(const IplLoaderPathHooks& hooks);
const IplLoaderPathHooks& GetIplLoaderPathHooks();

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

// The data tag of triggers made by placement files: their props come with
// the file, never from the area's trigger-prop pass.
constexpr uint8_t kIplTriggerTag = 5;

// Pending trigger props: created once their trigger exists.
void AddPendingTriggerProp(HashID triggerKey, int32_t ipl, bool dtName);
void CreatePendingTriggerProps(CIplSlot* (*slotOf)(int32_t ipl));
int32_t GetPendingTriggerPropCount();
void ClearPendingTriggerProps();
// The state reset: no pending trigger props, no current perimeter.
void ResetIplLoaderState();
