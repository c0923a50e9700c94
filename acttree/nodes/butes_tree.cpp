/*
 * Turns action-tree nodes into a tree of groups holding tuning sets, then answers look-ups on it
 * by hashed names. A build resets the old state, copies the node tree recursively, takes the
 * root's first child as the global group and caches one default set per type from it. Path
 * look-ups start at that global group and give null when a step fails. The root owns its groups
 * and their sets, so pointers handed out, including the cached defaults, die with a reset. The
 * object and projectile sets bind their authored names to pointers and ids in a separate resolve
 * step, which needs the tree and default cache to be built first.
 */
#include "acttree/nodes/butes_tree.h"

#include <cstring>
#include <initializer_list>

#include "acttree/core/registry.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/core/name_hash.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "world/models/model_info.h"

namespace {
uint32_t g_generation = 0;
// Written by a build and left alone by a reset, so the figure outlives the tree it counted.
uint32_t g_setsBuilt = 0;
ButesGroup* g_root = nullptr;
// Points into the root's child array and is not owned; it must be cleared whenever the root is
// deleted.
ButesGroup* g_global = nullptr;
// Borrowed pointers, indexed by ButesType; nothing here deletes through them.
Butes* g_defaults[kButesTypeCount] = {};
ButesCallback* g_callbacks = nullptr;

// Descends from the global group; null when the tree is absent or a name is
// missing.
ButesGroup* Descend(const HashIDPath& path) {
  // An empty path yields the global group itself. Each key goes down one level, so a path of three
  // keys ends three levels below it.
  ButesGroup* g = g_global;
  for (int32_t i = 0; g && i < path.count; ++i) g = g->FindChild(path.keys[i]);
  return g;
}

// Depth first, testing the group itself before its children. A group with the right name but no
// set of the type does not end the search, which carries on into its children and then its
// siblings.
Butes* SearchByName(const ButesGroup* g, HashID name, HashID typeKey) {
  if (g->Name() == name)
    if (Butes* b = g->FindButes(typeKey)) return b;
  for (uint32_t i = 0; i < g->ChildCount(); ++i)
    if (Butes* b = SearchByName(g->GetChild(i), name, typeKey)) return b;
  return nullptr;
}

// Adds to the caller's counters, which must start at zero. The group itself counts as one, and
// entries left empty are not counted as sets.
void CountGroup(const ButesGroup* g, uint32_t* groups, uint32_t* sets) {
  ++*groups;
  for (uint32_t i = 0; i < g->EntryCount(); ++i)
    if (g->GetEntryButes(i)) ++*sets;
  for (uint32_t i = 0; i < g->ChildCount(); ++i) CountGroup(g->GetChild(i), groups, sets);
}

HashID Key(const char* name) { return ComputeNameHash(name); }
}  // namespace

// --- ButesGroup -----------------------------------------------------------------------

ButesGroup::~ButesGroup() {
  FreeChildren();
  FreeEntries();
}

void ButesGroup::FreeChildren() {
  // Deleting the array runs each child's destructor, which frees its own children and sets in
  // turn.
  delete[] m_children;
  m_children = nullptr;
  m_childCount = 0;
}

void ButesGroup::FreeEntries() {
  for (uint32_t i = 0; i < m_entryCount; ++i) delete m_entries[i].butes;
  delete[] m_entries;
  m_entries = nullptr;
  m_entryCount = 0;
}

ButesGroup* ButesGroup::FindChild(HashID key) const {
  for (uint32_t i = 0; i < m_childCount; ++i)
    if (m_children[i].m_name == key) return &m_children[i];
  return nullptr;
}

ButesGroup* ButesGroup::GetChild(uint32_t i) const {
  return i < m_childCount ? &m_children[i] : nullptr;
}

Butes* ButesGroup::FindButes(HashID typeKey) const {
  // The null test passes over entries that the build left empty.
  for (uint32_t i = 0; i < m_entryCount; ++i)
    if (m_entries[i].butes && m_entries[i].typeKey == typeKey) return m_entries[i].butes;
  return nullptr;
}

const ButesEntry* ButesGroup::GetEntry(uint32_t i) const {
  return i < m_entryCount ? &m_entries[i] : nullptr;
}

Butes* ButesGroup::GetEntryButes(uint32_t i) const {
  return i < m_entryCount ? m_entries[i].butes : nullptr;
}

void ButesGroup::SetEntry(uint32_t i, HashID key, Butes* butes) {
  // Ownership passes even when the index is out of range: the set is destroyed here, so the caller
  // must not use or delete it after the call.
  if (i >= m_entryCount) {
    delete butes;
    return;
  }
  // Storing the same pointer again, perhaps under a new key, must not destroy it first.
  if (m_entries[i].butes != butes) delete m_entries[i].butes;
  m_entries[i] = ButesEntry{key, butes};
}

void ButesGroup::AllocateChildren(uint32_t n) {
  // Pointers to the old children become invalid here, even when n is 0. The array is sized once
  // because groups cannot be copied into a larger one.
  FreeChildren();
  if (n == 0) return;
  m_children = new ButesGroup[n];
  m_childCount = n;
}

void ButesGroup::AllocateEntries(uint32_t n) {
  FreeEntries();
  if (n == 0) return;
  m_entries = new ButesEntry[n];
  m_entryCount = n;
}

// --- Building -------------------------------------------------------------------------

void BuildButesGroup(ActionNode* node, ButesGroup* group) {
  if (!node || !group) return;
  group->SetName(node->NameKey());
  const int children = node->GetChildCount();
  group->AllocateChildren(children > 0 ? static_cast<uint32_t>(children) : 0);
  for (uint32_t i = 0; i < group->ChildCount(); ++i)
    BuildButesGroup(node->GetChild(static_cast<int>(i)), group->GetChild(i));
  const int templates = node->GetTrackCount();
  group->AllocateEntries(templates > 0 ? static_cast<uint32_t>(templates) : 0);
  // Entry i always stands for track i. A track that has no type key or cannot be created leaves
  // its entry at key -1 with a null set, rather than closing the gap.
  for (uint32_t i = 0; i < group->EntryCount(); ++i) {
    const TrackTemplate* t = node->GetTrackTemplate(static_cast<int>(i));
    HashID key = static_cast<HashID>(-1);
    if (!t || !GetTrackTemplateTypeKey(*t, &key)) continue;
    Track* made = node->CreateTrack(static_cast<int>(i));
    if (!made) continue;
    // The type test has to come before the cast below, since a node may also carry tracks that are
    // not attribute sets.
    if (!made->IsA(Butes::GetTypeId())) {
      delete made;  // a playable track in the tree: its entry stays empty
      continue;
    }
    group->SetEntry(i, key, static_cast<Butes*>(made));
  }
}

ButesGroup* BuildButesTree(const char* fileName) {
  // A node already present wins over the file, which is loaded only when the look-up fails and a
  // name was given. The caller owns the returned root, which is never null; without a node it has
  // no children.
  ActionNode* node = FindActionNode("/Global/GlobalsBank", nullptr);
  if (!node && fileName) node = LoadActionTreeFile(fileName, nullptr);
  auto* root = new ButesGroup;
  if (node) BuildButesGroup(node, root);
  return root;
}

uint32_t ButesSetsBuilt() { return g_setsBuilt; }
uint32_t ButesTreeGeneration() { return g_generation; }

void BuildGlobalButes() {
  // The reset must come first, because it frees the old root and clears the pointers into it.
  // Caching then needs the global group, and counting needs the root.
  ResetButesTree();
  g_root = BuildButesTree("Act/Globals.act");
  // Null when the root is empty; the defaults then all become null and path look-ups find nothing.
  g_global = g_root->GetChild(0);
  CacheDefaultButes();
  CountButesTree(nullptr, &g_setsBuilt);
}

void CacheDefaultButes() {
  // Expanded from the same list as ButesType, so name i belongs to enum value i. Running this
  // again overwrites defaults chosen through SetDefaultButes.
  static const char* const kNames[] = {
#define ACT_BUTES_NAME(name, cls, image, size) #name,
      ACT_BUTES_KINDS(ACT_BUTES_NAME)
#undef ACT_BUTES_NAME
  };
  for (int32_t i = 0; i < kButesTypeCount; ++i) g_defaults[i] = FindDefaultButes(Key(kNames[i]));
}

ButesGroup* GetGlobalButesGroup() { return g_global; }

void CountButesTree(uint32_t* groups, uint32_t* sets) {
  // Counting into locals lets the caller pass null for a figure it does not want.
  uint32_t g = 0, s = 0;
  if (g_root) CountGroup(g_root, &g, &s);
  if (groups) *groups = g;
  if (sets) *sets = s;
}

void ResetButesTree() {
  // Moves on even when there is no tree to free, so a first build already raises it from 0 to 1.
  ++g_generation;
  delete g_root;
  g_root = nullptr;
  g_global = nullptr;
  for (Butes*& d : g_defaults) d = nullptr;
  // The registrations are freed without calling their functions, so owners must register again
  // after a reset.
  while (g_callbacks) {
    ButesCallback* next = g_callbacks->next;
    delete g_callbacks;
    g_callbacks = next;
  }
}

// --- Look-ups -------------------------------------------------------------------------

Butes* FindDefaultButes(HashID typeKey) {
  // Looks only at sets held directly by the global group, not at those in its subgroups.
  return g_global ? g_global->FindButes(typeKey) : nullptr;
}

Butes* GetDefaultButes(ButesType type) {
  const auto i = static_cast<int32_t>(type);
  return i >= 0 && i < kButesTypeCount ? g_defaults[i] : nullptr;
}

void SetDefaultButes(ButesType type, Butes* butes) {
  const auto i = static_cast<int32_t>(type);
  // Stores the pointer without taking ownership and does not delete the previous default, which
  // may still belong to a group. An out-of-range type is ignored.
  if (i >= 0 && i < kButesTypeCount) g_defaults[i] = butes;
}

Butes* FindButes(const HashIDPath& path, HashID typeKey) {
  ButesGroup* g = Descend(path);
  return g ? g->FindButes(typeKey) : nullptr;
}

Butes* FindButesInGroup(const HashIDPath& path, uint32_t index, HashID typeKey) {
  ButesGroup* g = Descend(path);
  // The path names the parent and the index picks a child in node order, so callers can step from
  // 0 up to CountButesGroups of the same path.
  ButesGroup* child = g ? g->GetChild(index) : nullptr;
  return child ? child->FindButes(typeKey) : nullptr;
}

int32_t CountButesGroups(const HashIDPath& path) {
  ButesGroup* g = Descend(path);
  return g ? static_cast<int32_t>(g->ChildCount()) : 0;
}

Butes* FindButesByGroupName(const HashIDPath& path, HashID groupName, HashID typeKey) {
  ButesGroup* g = Descend(path);
  return g ? SearchByName(g, groupName, typeKey) : nullptr;
}

// --- Callbacks ------------------------------------------------------------------------

ButesCallback* AddButesCallback(void (*function)(void*), void* data) {
  // Goes in at the head with no check for duplicates, so the same pair can be registered twice.
  // The list owns the returned record.
  g_callbacks = new ButesCallback{function, data, g_callbacks};
  return g_callbacks;
}

void RemoveButesCallback(void (*function)(void*), void* data) {
  // Walking the links rather than the records lets the head be unlinked like any other. Only the
  // first match goes, which is the newest; an older duplicate stays.
  for (ButesCallback** link = &g_callbacks; *link; link = &(*link)->next) {
    ButesCallback* c = *link;
    if (c->function == function && c->data == data) {
      *link = c->next;
      delete c;
      return;
    }
  }
}

const ButesCallback* ButesCallbackList() { return g_callbacks; }

// --- ObjectButes ----------------------------------------------------------------------

ObjectButes::ObjectButes() : LaidOutButes(*FindButesLayout("ObjectButes")) {}

void ObjectButes::Resolve() {
  using namespace object_butes;
  // A value of 1 marks the projectile as not yet bound. It is cleared before the look-up, so a
  // failed search is not repeated.
  if (Image().Get<int32_t>(kProjectileCache) == 1) {
    Image().Set<int32_t>(kProjectileCache, 0);
    m_projectile = static_cast<ProjectileButes*>(GetDefaultButes(ButesType::ProjectileButes));
    if (const char* name = TextField(kProjectileName)) {
      const HashID path[] = {Key("Weapons"), Key("Projectiles"), Key(name)};
      // An authored name replaces the default even when no such group or set exists, in which case
      // the result is null.
      m_projectile =
          static_cast<ProjectileButes*>(FindButes(HashIDPath(3, path), gTypeKey_ProjectileButes));
    }
  }
  // -2 means not looked up yet. Without a name -1 is stored, which also stops later calls from
  // coming back here.
  if (Image().Get<int32_t>(kWeaponModelIndex) == -2) {
    const char* name = TextField(kWeaponModelName);
    Image().Set<int32_t>(kWeaponModelIndex, name ? CModelInfo::GetWeaponModelIndex(name) : -1);
  }
  // There is no marker for this one: the pointer itself tells, so a name that was not found is
  // searched for again on the next call.
  if (!m_pickup) {
    if (const char* name = TextField(kPickupName)) {
      const HashID path[] = {Key("PickupData"), Key(name)};
      m_pickup = FindButes(HashIDPath(2, path), gTypeKey_PickupButes);
    }
  }
}

void ObjectButes::SetProjectileButes(ProjectileButes* butes) {
  // Clearing the marker keeps a later Resolve from putting the authored or default set back over
  // this one.
  Image().Set<int32_t>(object_butes::kProjectileCache, 0);
  m_projectile = butes;
}

// --- ProjectileButes ------------------------------------------------------------------

ProjectileButes::ProjectileButes() : LaidOutButes(*FindButesLayout("ProjectileButes")) {}

uint16_t ProjectileButes::EffectId(int i) const {
  using namespace projectile_butes;
  static constexpr uint32_t kIds[] = {kFirstEffectId, kSecondEffectId, kThirdEffectId};
  // An index outside 0 to 2 reads as 0xFFFF, the same value as having no effect.
  return i >= 0 && i < 3 ? Image().Get<uint16_t>(kIds[i]) : uint16_t{0xFFFF};
}

void ProjectileButes::SetEffectId(int i, uint16_t id) {
  using namespace projectile_butes;
  static constexpr uint32_t kIds[] = {kFirstEffectId, kSecondEffectId, kThirdEffectId};
  if (i >= 0 && i < 3) Image().Set<uint16_t>(kIds[i], id);
}

void ProjectileButes::Resolve() {
  using namespace projectile_butes;
  if (Image().Get<uint32_t>(kNameKey) == 0)
    if (const char* name = TextField(kNameKeyName)) Image().Set<uint32_t>(kNameKey, Key(name));
  static constexpr uint32_t kIds[] = {kFirstEffectId, kSecondEffectId, kThirdEffectId};
  static constexpr uint32_t kNames[] = {kFirstEffectName, kSecondEffectName, kThirdEffectName};
  for (int i = 0; i < 3; ++i) {
    // 0xFFFE marks an effect still to be looked up, while 0xFFFF is a finished answer of none. An
    // id set through SetEffectId before this runs is therefore kept, unless it is 0xFFFE itself.
    if (Image().Get<uint16_t>(kIds[i]) != 0xFFFE) continue;
    uint16_t id = 0xFFFF;
    const char* name = TextField(kNames[i]);
    if (name) id = svc::Effects().EffectDefinitionId(name);
    Image().Set<uint16_t>(kIds[i], id);
  }
  if (Image().Get<uint8_t>(kSoundId) == 1) {
    int32_t id = 0;
    const char* name = TextField(kSoundName);
    if (name) id = svc::Audio().SoundId(name);
    Image().Set<int32_t>(kSoundId, id);
  }
  // The fourth byte is the packed alpha, and zero there means the colour has not been packed. Each
  // channel is an integer cut to its low eight bits, so 255 stays 255 but 256 becomes 0. An
  // authored alpha of 0 just packs the same bytes again on each call.
  if (Image().Get<uint8_t>(kColour + 3) == 0) {
    static constexpr uint32_t kChannels[] = {kRed, kGreen, kBlue, kAlpha};
    for (uint32_t c = 0; c < 4; ++c)
      Image().Set<uint8_t>(kColour + c, static_cast<uint8_t>(Image().Get<int32_t>(kChannels[c])));
  }
}

// --- The school timetable --------------------------------------------------------------

TimePeriodButes::TimePeriodButes() : LaidOutButes(*FindButesLayout("TimePeriodButes")) {}
const char* TimePeriodButes::Name() const {
  // The qualifier is needed because this class's own Name() hides the base method that takes an
  // offset.
  return LaidOutButes::Name(offsetof(TimePeriodButesImage, name));
}
const char* TimePeriodButes::StartFunction() const {
  return LaidOutButes::Name(offsetof(TimePeriodButesImage, startFunction));
}
const char* TimePeriodButes::EndFunction() const {
  return LaidOutButes::Name(offsetof(TimePeriodButesImage, endFunction));
}

TimeCycleButes::TimeCycleButes() : LaidOutButes(*FindButesLayout("TimeCycleButes")) {}
const char* TimeCycleButes::Script() const { return Name(offsetof(TimeCycleButesImage, script)); }
const char* TimeCycleButes::AttendedClassFunction() const {
  return Name(offsetof(TimeCycleButesImage, attendedClass));
}
const char* TimeCycleButes::MissedClassFunction() const {
  return Name(offsetof(TimeCycleButesImage, missedClass));
}
const char* TimeCycleButes::MissedCurfewFunction() const {
  return Name(offsetof(TimeCycleButesImage, missedCurfew));
}
