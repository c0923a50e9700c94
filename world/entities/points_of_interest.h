#pragma once
// Points of interest: placed spots where peds sit, watch, hang out or play a
// scenario. Static ones come from the placement files and remember the IPL
// that made them; dynamic ones are made at run time from a pool of 20 and
// carry a lifetime that runs down while nobody uses them.
//
// The base record keeps only what these classes and their callers read; the
// rules that need peds, groups and the population are asked of the AI and
// the peds through their services.
#include <cstddef>
#include <cstdint>

#include "app/core/name_hash.h"
#include "world/entities/placeable.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPOI;
class CPOIGroup;  // the ped group of a POI (AI)
class CPool;

// What POIs ask above the world (the AI's rules and groups, the peds) goes
// through their services.

struct POISlot {
  SafeEntityRef ped;
  bool releaseToPopulation = true;
};

class CPOI : public CPlaceable {
 public:
  static constexpr int32_t kSlots = 10;
  static constexpr int32_t kNoType = 16;
  static constexpr int32_t kAnyPedType = 12;

  POISlot slots[kSlots];
  float facing = 0.0f;  // radians
  CPOIGroup* group = nullptr;
  int32_t type = kNoType;
  uint8_t typeValue = 0;  // placed sitting spots, spectators, hang-outs and scenarios only
  int32_t gender = 0;
  int32_t pedType = kAnyPedType;
  int32_t exitObjective = 10;
  bool hasGroup = false;
  int8_t maximum = 0;  // 0 or less: all ten slots
  bool active = false;
  bool noProducedPeds = false;

  CPOI() = default;
  // Every ped still linked to it forgets it.
  ~CPOI() override;
  CPOI(const CPOI&) = delete;
  CPOI& operator=(const CPOI&) = delete;

  virtual bool CanPedUse(CEntity* ped);
  // An index outside 0-9 is refused with a log line.
  virtual void ReleaseSlot(int32_t index);
  // With a group: the group lets go of the POI and the POI forgets it.
  void ReleaseGroup();

  // The first free usable slot takes the ped, which joins the group and links
  // to this POI; false for no ped, a full POI, groups switched off while one
  // is attached, or a population ped where produced peds are refused.
  bool AddPed(CEntity* ped, bool releaseToPopulation);
  void RemovePed(CEntity* ped);
  void ReleaseAllSlots();
  void SetSlotFlag(CEntity* ped, bool releaseToPopulation);
  int32_t UsableSlots() const { return maximum > 0 && maximum <= kSlots ? maximum : kSlots; }
  bool IsFull() const;
  int32_t CountOccupied() const;
  // Empties the slots, then each group member takes the slot of its index.
  void AttachGroup(CPOIGroup* newGroup);
  // Off releases the slots and the group; a scenario POI outside the POI store
  // (the scripted copy) keeps its group.
  void SetActive(bool on);
  // Every member the copy needs, slots and group left out.
  void CopySettingsFrom(const CPOI& other);
};

// The POI a ped uses, kept here for the peds: null when none. A ped that goes
// drops its link by itself; a POI that goes drops every link to it.
CPOI* GetPedPOI(const CEntity* ped);
// Null clears the link; false (logged) when every link is taken.
bool SetPedPOI(CEntity* ped, CPOI* poi);
int32_t CountPedPOILinks();
void ClearPedPOILinks();

class CStaticPOI : public CPOI {
 public:
  static constexpr uint8_t kNoIpl = 255;

  HashID nameKey = 0;
  bool periods[12] = {};
  float radius = 0.0f;
  uint8_t ipl = kNoIpl;  // the IPL slot that placed it
  uint8_t overrideLimit = 0;
  bool useRadius = false;
  bool ignorePopulation = false;

  CStaticPOI() = default;
  // Scenario and event types (3-15) and -1 are never taken by passing peds.
  bool CanPedUse(CEntity* ped) override;
  void CopySettingsFrom(const CStaticPOI& other);
};

class CDynamicPOI : public CStaticPOI {
 public:
  static constexpr int32_t kPoolSize = 20;
  static constexpr int32_t kKind = 2;

  float lifetime = 0.0f;  // seconds

  CDynamicPOI() = default;
  explicit CDynamicPOI(float life) : lifetime(life) {}

  // The ped in the slot forgets the POI and the slot forgets the ped; an
  // empty slot is left alone.
  void ReleaseSlot(int32_t index) override;
  virtual int32_t GetKind() const { return kKind; }
  // While its group has at most one member, the lifetime runs down to 0 and
  // no further.
  void AgeUnused(float elapsed);

  // From the pool of 20; null (no construction) when it is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
};

// A zeroed record from the pool (round-robin from the last one taken), or
// null when all 20 are in use.
void* AllocateDynamicPOI();
void FreeDynamicPOI(void* record);
CPool* GetDynamicPOIPool();
int32_t CountDynamicPOIs();

// Destroys the live dynamic POIs; the pool lives as long as the world data
// (DATManager opens and closes it), and allocation gives null while it is
// closed.
void ResetPOIState();
void OpenDynamicPOIPool();
// Destroys the live ones first.
void CloseDynamicPOIPool();
