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
