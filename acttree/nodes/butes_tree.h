#pragma once
// The game's tuning data: attribute sets (`Butes`) built once from the
// GlobalsBank tree into a tree of groups that mirrors its nodes, the default
// set of every type, and look-ups by a path of group names.
//
// The tree lives until the process ends; the state reset frees it.
#include <cstddef>
#include <cstdint>

#include "acttree/core/hash_id.h"
#include "acttree/core/kind_table.h"
#include "acttree/core/track.h"
#include "acttree/nodes/butes_sets.h"

class ActionNode;

// The attribute-set types in registration order: indices of the default cache.
enum class ButesType : int32_t {
#define ACT_BUTES_INDEX(name, cls, image, size) name,
  ACT_BUTES_KINDS(ACT_BUTES_INDEX)
#undef ACT_BUTES_INDEX
      Count
};
constexpr int32_t kButesTypeCount = static_cast<int32_t>(ButesType::Count);

struct ButesEntry {
  HashID typeKey = static_cast<HashID>(-1);  // the registered type name's key
  Butes* butes = nullptr;                    // owned
};

// One node of the GlobalsBank tree: its child groups and its sets, both in
// the node's order.
class ButesGroup {
 public:
  ButesGroup() = default;
  ~ButesGroup();
  ButesGroup(const ButesGroup&) = delete;
  ButesGroup& operator=(const ButesGroup&) = delete;

  HashID Name() const { return m_name; }
  void SetName(HashID name) { m_name = name; }
  uint32_t ChildCount() const { return m_childCount; }
  uint32_t EntryCount() const { return m_entryCount; }

  // First child with that name, else null.
  ButesGroup* FindChild(HashID key) const;
  ButesGroup* GetChild(uint32_t i) const;
  // First set of that type, else null.
  Butes* FindButes(HashID typeKey) const;
  const ButesEntry* GetEntry(uint32_t i) const;
  Butes* GetEntryButes(uint32_t i) const;
  // Takes the set; a set already in the entry is destroyed.
  void SetEntry(uint32_t i, HashID key, Butes* butes);
  // Each first destroys what the group held (children recursively, entries
  // with their sets), then makes n fresh ones.
  void AllocateChildren(uint32_t n);
  void AllocateEntries(uint32_t n);

 private:
  void FreeChildren();
  void FreeEntries();

  HashID m_name = static_cast<HashID>(-1);
  uint32_t m_childCount = 0;
  ButesGroup* m_children = nullptr;
  uint32_t m_entryCount = 0;
  ButesEntry* m_entries = nullptr;
};

// Builds the tree under "/Global/GlobalsBank" (the named tree file when that
// node is missing); an empty root when neither exists.
ButesGroup* BuildButesTree(const char* fileName);
void BuildButesGroup(ActionNode* node, ButesGroup* group);
// Builds from "Act/Globals.act", keeps the root and its first child (the
// global group), and fills the default cache.
void BuildGlobalButes();
void CacheDefaultButes();
// The global group (null when the tree is absent).
ButesGroup* GetGlobalButesGroup();

Butes* FindDefaultButes(HashID typeKey);
// The cached default of a type; null when the tree has none.
Butes* GetDefaultButes(ButesType type);
// Makes a set the default of its type (the script's choice of AI set).
void SetDefaultButes(ButesType type, Butes* butes);

Butes* FindButes(const HashIDPath& path, HashID typeKey);
Butes* FindButesInGroup(const HashIDPath& path, uint32_t index, HashID typeKey);
int32_t CountButesGroups(const HashIDPath& path);
Butes* FindButesByGroupName(const HashIDPath& path, HashID groupName, HashID typeKey);

// Owners that keep set pointers register to re-fetch them; nothing calls the
// functions, since the tree never changes after start-up.
struct ButesCallback {
  void (*function)(void* data) = nullptr;
  void* data = nullptr;
  ButesCallback* next = nullptr;
};
ButesCallback* AddButesCallback(void (*function)(void*), void* data);
void RemoveButesCallback(void (*function)(void*), void* data);
const ButesCallback* ButesCallbackList();

// Sets the last build made, kept past the tree's reset (for the run summary).
uint32_t ButesSetsBuilt();
// Groups and sets in the tree (both 0 without one), for the state hash.
void CountButesTree(uint32_t* groups, uint32_t* sets);

// Frees the tree, the default cache and the callback list.
void ResetButesTree();
// Moves on every reset, so views made from the sets know when they are stale.
uint32_t ButesTreeGeneration();

class ProjectileButes;

// One object type (weapons, items, other pickups).
class ObjectButes : public LaidOutButes {
 public:
  ObjectButes();
  // Binds the projectile set, the weapon model and the pickup set, each once.
  void Resolve();
  ProjectileButes* GetProjectileButes() const { return m_projectile; }
  // Every prop of the model flies with these from now on.
  void SetProjectileButes(ProjectileButes* butes);
  int32_t WeaponModelIndex() const { return Image().Get<int32_t>(object_butes::kWeaponModelIndex); }
  Butes* GetPickupButes() const { return m_pickup; }

 private:
  // The image's cache words hold the markers; the bound sets live here.
  ProjectileButes* m_projectile = nullptr;
  Butes* m_pickup = nullptr;
};

// One projectile.
class ProjectileButes : public LaidOutButes {
 public:
  ProjectileButes();
  // Binds the name key, the three effects, the sound and the colour, each once.
  void Resolve();
  HashID NameKey() const { return Image().Get<uint32_t>(projectile_butes::kNameKey); }
  uint16_t EffectId(int i) const;
  // A game that swaps what a projectile shows on a hit (0xFFFF for none).
  void SetEffectId(int i, uint16_t id);
  int32_t SoundId() const { return Image().Get<int32_t>(projectile_butes::kSoundId); }
  // Red, green, blue, alpha.
  uint8_t Colour(int channel) const {
    return Image().Get<uint8_t>(projectile_butes::kColour + static_cast<uint32_t>(channel & 3));
  }
};

// One period of the school day, a child group of "TimeCycle" / "TimePeriods".
class TimePeriodButes : public LaidOutButes {
 public:
  TimePeriodButes();
  const char* Name() const;
  // Null when the tree's data names no function.
  const char* StartFunction() const;
  const char* EndFunction() const;
  int32_t StartHour() const { return Field(offsetof(TimePeriodButesImage, startHour)); }
  int32_t StartMinute() const { return Field(offsetof(TimePeriodButesImage, startMinute)); }
  int32_t EndHour() const { return Field(offsetof(TimePeriodButesImage, endHour)); }
  int32_t EndMinute() const { return Field(offsetof(TimePeriodButesImage, endMinute)); }
  int32_t Type() const { return Field(offsetof(TimePeriodButesImage, type)); }

 private:
  int32_t Field(size_t offset) const { return Image().Get<int32_t>(static_cast<uint32_t>(offset)); }
};

// The week cycle: its number of days and the script the periods' functions run in.
class TimeCycleButes : public LaidOutButes {
 public:
  TimeCycleButes();
  int32_t DaysInCycle() const {
    return Image().Get<int32_t>(offsetof(TimeCycleButesImage, daysInCycle));
  }
  const char* Script() const;
  const char* AttendedClassFunction() const;
  const char* MissedClassFunction() const;
  const char* MissedCurfewFunction() const;
};
