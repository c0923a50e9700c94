/*
 * Turns the values the IPL reader hands over into buildings, dummies, triggers, points, paths,
 * rails and other world objects. IplLoaderImpl owns one SectionLoaderImpl, whose getters pass the
 * slot, file index and mode to reusable record loaders; entities they keep are stamped with the
 * file index and widen the slot's pool ranges through RecordIplEntity. In bounds-only mode
 * instances are built just to be measured, while occluders are added in that mode alone. The
 * loaders share g_state, so a perimeter has to be read before the triggers that belong to it. The
 * same state holds a table of props waiting for their trigger, filled and retried by the functions
 * at the end.
 */
#include "world/region/ipl_loaders.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "app/core/quaternion.h"
#include "platform/log.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/region/ipl_store.h"
#include "world/models/base_model_info.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/entities/occlusion.h"
#include "world/models/simple_model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/placement_hooks.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"

using namespace IplFileFormat;

namespace {

// A prop waiting for the trigger whose name hash is key. ipl is the file index the prop will be
// stamped with, and -1 marks an entry already dealt with.
struct PendingProp {
  HashID key;
  int32_t ipl;
  uint8_t dt;
};
constexpr int32_t kPendingPropsMax = 64;

struct State {
  // Trigger props named before their trigger's area was loaded.
  PendingProp pending[kPendingPropsMax] = {};
  // Entries used from the front of the table, dealt-with ones included. Placing a prop does not
  // lower it, so room comes back only with a clear or a reset.
  int32_t pendingCount = 0;
  // The perimeter the following triggers of the file belong to.
  Perimeter* currentPerimeter = nullptr;

  // Forgets currentPerimeter without deleting it; the object stays in its pool.
  void Reset() { *this = State{}; }
};
State g_state;

// A pooled record may only be made while its pool has room: the pooled
// operator new of these classes cannot report a full pool.
bool HasRoom(CPool* pool) { return pool && pool->GetNoOfUsedSpaces() < pool->GetCapacity(); }

// "_" + name unless it starts with "_", upper-cased.
void PrefixedUpper(const char* name, char (&out)[260]) {
  // The name is an argument and not the format, so percent signs in it do no harm. A result longer
  // than 259 characters is cut. "door" and "_door" both end up as "_DOOR", and so hash alike.
  std::snprintf(out, sizeof out, name[0] == '_' ? "%s" : "_%s", name);
  for (char* c = out; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Grows an inclusive index range: {10, 20} with index 25 becomes {10, 25}. Indices outside 0 to
// 0x7fff are ignored because the ends are 16-bit. Both ends are tested for the same index, so a
// range that starts inverted is set at both ends by its first index.
void Widen(int16_t (&range)[2], int32_t index) {
  if (index < 0 || index > 0x7fff) return;
  if (index < range[0]) range[0] = static_cast<int16_t>(index);
  if (index > range[1]) range[1] = static_cast<int16_t>(index);
}

// The -1 for a missing pool is dropped by Widen, so callers need no check of their own.
int32_t PoolIndex(CPool* pool, const CEntity* e) { return pool ? pool->GetIndex(e) : -1; }

// The placement hook may return null, and then nothing is recorded. Without a slot the prop still
// gets its file index but widens no range.
void CreateTriggerProp(Trigger* t, int32_t ipl, bool dt, CIplSlot* slot) {
  CEntity* prop = CreatePlacedTriggerProp(t, dt);
  if (!prop) return;
  prop->iplIndex = static_cast<uint8_t>(ipl);
  if (slot) RecordIplEntity(*slot, prop);
}

// --- Record loaders ------------------------------------------------------------------------

class ObjectInstanceLoaderImpl : public ObjectInstanceLoader {
 public:
  CIplSlot* slot = nullptr;
  int32_t ipl = 0;
  bool boundsOnly = false;

  // The condition values are passed on in the opposite order, c2 before c1. When the condition is
  // not met the record leaves nothing behind.
  void LoadSpecialInstance(const Instance& r, uint32_t c1, uint32_t c2) override {
    if (svc::Story().PlacementConditionMet(c2, c1)) LoadInstance(r);
  }

  // The model decides the class: a prop animation for kModelInfoPAnim, a building when the model
  // has no object data and the record is no collectible, otherwise a dummy. The result is then
  // either measured and deleted, or added to the world and recorded.
  void LoadInstance(const Instance& r) override {
    CBaseModelInfo* mi = CModelInfo::GetModelInfo(r.modelIndex);
    if (!mi) {
      plat::Log("IPL %d: model %d has no record; instance skipped", ipl, r.modelIndex);
      return;
    }
    const int32_t area = static_cast<int32_t>(std::lround(r.area));
    // Done before an entity is made from the model, as SetupCollision follows below. The empty
    // collision model is set on the model record, so later instances find it there.
    if (!mi->colModel && mi->kind != kModelInfoPAnim) mi->SetColModel(GetEmptyColModel(), false);
    bool available = true;
    // A negative result means the record is no collectible; available is filled in by the call and
    // matters only for a collectible.
    const int32_t collectible = svc::Gameplay().FindCollectible(r.collectibleId, available);

    CEntity* e = nullptr;
    if (mi->kind == kModelInfoPAnim) {
      // Prop animations are made from the trigger at index 0, so without that trigger, or without
      // its flag, the instance is dropped silently.
      Trigger* def = GetTriggerByIndex(0);
      if (!def || !(def->flags & Trigger::kFlagMayCreateProp)) return;
      e = CreatePlacedPropAnim(r.modelIndex, def, r);
      if (!e) return;
    } else if (mi->objectDataIndex == -1 && collectible < 0) {
      if (!HasRoom(CPools::GetBuildingPool())) {
        plat::Log("IPL %d: the building pool is full; instance of model %d skipped", ipl,
                  r.modelIndex);
        return;
      }
      auto* b = new CBuilding;
      if (!b) return;
      b->SetModelIndexNoCreate(r.modelIndex);
      if (IsLampModel(r.modelIndex)) b->SetFlag(kEfLit, true);
      // The cast below holds only for these two kinds; for others the simple-model flags must not
      // be read.
      if (mi->kind == kModelInfoSimple || mi->kind == kModelInfoTime) {
        auto* smi = static_cast<CSimpleModelInfo*>(mi);
        if (smi->flags & 0x10u) b->SetupAsBackground();
        if (smi->flags & 0x800u) b->SetFlag(kEfBuilding41, true);
      }
      SetInstanceOrientation(b, r.qx, r.qy, r.qz, r.qw);
      b->SetPositionXYZ(r.x, r.y, r.z);
      b->areaCode = static_cast<uint8_t>(area);
      // Copies the bits of the float unchanged; an assignment could convert the number instead.
      std::memcpy(&b->creationValue, &r.creation, sizeof b->creationValue);
      b->SetupCollision();
      e = b;
    } else {
      // A collectible that is not available gets no dummy, and this is not logged.
      if (collectible >= 0 && !available) return;
      if (!HasRoom(CPools::GetDummyPool())) {
        plat::Log("IPL %d: the dummy pool is full; instance of model %d skipped", ipl,
                  r.modelIndex);
        return;
      }
      auto* d = new CDummyObject;
      if (!d) return;
      d->SetModelIndexNoCreate(r.modelIndex);
      SetInstanceOrientation(d, r.qx, r.qy, r.qz, r.qw);
      d->SetPositionXYZ(r.x, r.y, r.z);
      d->areaCode = static_cast<uint8_t>(area);
      std::memcpy(&d->creationValue, &r.creation, sizeof d->creationValue);
      d->word = static_cast<int32_t>(r.collectibleId);
      d->SetupCollision();
      e = d;
    }

    // Measuring pass: the entity never enters the world or the slot's ranges. It was still built
    // in full, so it needed a free place in its pool for a moment.
    if (boundsOnly) {
      float radius = e->GetBoundRadius();
      // Written as a negated test so that a NaN radius also falls back to 50.
      if (!(radius > 0.0f)) radius = 50.0f;
      const CVector& p = e->GetPosition();
      // A square around the position: at (100, 200) with radius 50 it spans x 50 to 150 and y 150
      // to 250.
      const CRect rect(p.x - radius, p.y + radius, p.x + radius, p.y - radius);
      // A square that sticks out of the quad tree on one side is left out whole, not clipped, so
      // one stray instance cannot stretch the slot's bounds. NaN coordinates fail these tests too.
      if (rect.left >= -kIplQuadTreeHalfSize && rect.right <= kIplQuadTreeHalfSize &&
          rect.bottom >= -kIplQuadTreeHalfSize && rect.top <= kIplQuadTreeHalfSize && slot)
        slot->bounds.ExpandToInclude(rect);
      delete e;
      // The last measured instance decides the slot's area, which the occlusion loader reads in
      // the same pass.
      if (slot) slot->area = static_cast<int32_t>(r.area);
      return;
    }
    // iplIndex is one byte, so the file index has to fit 0 to 255. It is set before the entity
    // joins the world.
    e->iplIndex = static_cast<uint8_t>(ipl);
    CWorld::Add(e);
    if (slot) RecordIplEntity(*slot, e);
  }
};

class ProjectileInstanceLoaderImpl : public ProjectileInstanceLoader {
 public:
  CIplSlot* slot = nullptr;
  int32_t ipl = 0;
  bool boundsOnly = false;
  void LoadInstance(const Projectile& r) override {
    // Projectiles add nothing to the bounds, so the measuring pass makes none.
    if (boundsOnly) return;
    CEntity* e = svc::Weapons().CreatePlacedProjectile(r);
    if (!e) return;
    e->areaCode = static_cast<uint8_t>(std::lround(r.area));
    e->iplIndex = static_cast<uint8_t>(ipl);
    if (slot) RecordIplEntity(*slot, e);
  }
};

class OcclusionVolumeLoaderImpl : public OcclusionVolumeLoader {
 public:
  CIplSlot* slot = nullptr;
  bool boundsOnly = false;
  CVector position;
  // The values arrive as raw 32-bit words holding floats; copying the bytes keeps their bits. The
  // position is held until Volume completes the record.
  void Position(const uint32_t (&v)[3]) override {
    float f[3];
    std::memcpy(f, v, sizeof f);
    position = CVector(f[0], f[1], f[2]);
  }
  void Volume(const uint32_t (&v)[4]) override {
    // Occluders are added in the measuring pass only, so loading the slot again later does not add
    // them twice.
    if (!boundsOnly) return;
    float third;
    std::memcpy(&third, &v[2], sizeof third);
    // Raises z by half the third size: z 10 with size 4 gives 12. This changes the stored
    // position, so Position has to be called again before the next Volume.
    position.z += 0.5f * third;
    // A missing slot or an area that is not positive counts as area 0.
    const int32_t area = slot && slot->area > 0 ? slot->area : 0;
    float f[4];
    std::memcpy(f, v, sizeof f);
    COcclusion::AddOccluder(position.x, position.y, position.z, f[0], f[1], f[2], f[3], area);
  }
};

class PerimeterLoaderImpl : public PerimeterLoader {
 public:
  int32_t ipl = 0;
  Perimeter* perimeter = nullptr;
  std::vector<float> values;
  // The old perimeter is dropped before the pool check. If the pool is full, the triggers that
  // follow get no perimeter instead of the one before.
  void Begin(const char*, uint32_t, uint32_t, float b, float c, uint32_t) override {
    values.clear();
    perimeter = nullptr;
    g_state.currentPerimeter = nullptr;
    if (!HasRoom(DATManager::PerimeterPool())) {
      plat::Log("IPL %d: the perimeter pool is full; perimeter skipped", ipl);
      return;
    }
    perimeter = new Perimeter(-1);
    if (!perimeter) return;
    perimeter->height = b;
    perimeter->depth = c;
    perimeter->iplByte = static_cast<uint8_t>(ipl);
    g_state.currentPerimeter = perimeter;
  }
  void Point(uint32_t, float v) override { values.push_back(v); }
  // Takes the gathered values as x, y pairs and ignores an odd one at the end. 0, 0, 10, 5 gives a
  // box from (0, 0) to (10, 5). A perimeter without values keeps the bounds it was made with.
  void End() override {
    if (!perimeter || values.empty()) return;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
      const float x = values[i], y = values[i + 1];
      // Stops at the first refused point, before the box grows, so a refused point never widens
      // the bounds.
      if (!perimeter->AddPoint(x, y)) break;
      minX = std::fmin(minX, x), maxX = std::fmax(maxX, x);
      minY = std::fmin(minY, y), maxY = std::fmax(maxY, y);
    }
    perimeter->minX = minX, perimeter->minY = minY;
    perimeter->maxX = maxX, perimeter->maxY = maxY;
  }
};

class TriggerLoaderImpl : public TriggerLoader {
 public:
  int32_t ipl = 0;
  CIplSlot* slot = nullptr;
  Trigger* trigger = nullptr;
  bool dt = false;
  // A null trigger marks a skipped record; the later calls check it and do nothing, so the rest of
  // the record is still read.
  void Begin(const char* name, uint32_t, uint32_t value) override {
    trigger = nullptr;
    if (!HasRoom(DATManager::TriggerPool())) {
      plat::Log("IPL %d: the trigger pool is full; trigger \"%s\" skipped", ipl, name);
      return;
    }
    char formed[260];
    PrefixedUpper(name, formed);
    trigger = new Trigger(-1);
    if (!trigger) return;
    // Tests the name as read, and case counts: "DT_gate" sets dt and "dt_gate" does not, though
    // both hash as "_DT_GATE".
    dt = StartsWith(name, "DT_") || StartsWith(name, "_DT_");
    trigger->iplByte = static_cast<uint8_t>(ipl);
    if (dt) trigger->flags |= Trigger::kFlagDtName;
    trigger->nameKey = ComputeNameHash(formed);
    trigger->areaCode = static_cast<uint8_t>(value);
    trigger->perimeter = g_state.currentPerimeter;
    trigger->datTag = kIplTriggerTag;
    // Name key, area and perimeter are set by now, but the position, heading and flag values of
    // the record come in later calls.
    NoteTriggerCreated(trigger);
  }
  void Position(const float (&p)[3]) override {
    if (trigger) trigger->position = CVector(p[0], p[1], p[2]);
  }
  void SecondVector(const float (&v)[3]) override {
    if (trigger) trigger->yawPitchRoll = CVector(v[0], v[1], v[2]);
  }
  // The file gives degrees and the trigger keeps radians: 90 becomes about 1.571.
  void Heading(float degrees) override {
    if (trigger) trigger->heading = degrees * 3.1415927f / 180.0f;
  }
  void Value(float v) override {
    if (trigger) trigger->heightScale = v;
  }
  void Flag1(float f) override { SetBit(Trigger::kFlagMissionSpecific, f); }
  void Flag2(float f) override { SetBit(Trigger::kFlagLocked, f); }
  void FiveValues(const uint32_t (&)[5]) override {
    // The record's last field: the trigger is complete.
    Trigger* t = trigger;
    // A prop is made at once only for a trigger that is not mission specific, lies in the current
    // area and has a perimeter with a placement model. The flag test relies on Flag1 having been
    // called before.
    if (!t || (t->flags & Trigger::kFlagMissionSpecific) || !t->perimeter ||
        t->perimeter->placementModel == -1 || t->areaCode != GetCurrentArea())
      return;
    if (!svc::Gameplay().SeasonAllowsProp(t->perimeter->placementModel)) return;
    CreateTriggerProp(t, ipl, dt, slot);
  }

 private:
  // Writes the bit both ways, so the record's value replaces whatever the new trigger started
  // with.
  void SetBit(uint8_t bit, float f) {
    if (!trigger) return;
    if (f != 0.0f)
      trigger->flags |= bit;
    else
      trigger->flags &= static_cast<uint8_t>(~bit);
  }
};

class PointLoaderImpl : public PointLoader {
 public:
  int32_t ipl = 0;
  PointList* list = nullptr;
  // Position and heading wait here because the point itself is not made until Data.
  CVector position;
  float heading = 0.0f;
  void Begin(const char* name, uint32_t, uint32_t value) override {
    list = nullptr;
    if (!HasRoom(DATManager::PointListPool())) {
      plat::Log("IPL %d: the point-list pool is full; \"%s\" skipped", ipl, name);
      return;
    }
    list = new PointList(-1);
    if (!list) return;
    list->iplByte = static_cast<uint8_t>(ipl);
    if (StartsWith(name, "SV_") || StartsWith(name, "_SV_")) list->flags |= PointList::kFlagSv;
    if (StartsWith(name, "DT_") || StartsWith(name, "_DT_")) list->flags |= PointList::kFlagDt;
    char formed[260];
    PrefixedUpper(name, formed);
    list->nameKey = ComputeNameHash(formed);
    list->areaCode = static_cast<uint8_t>(value);
    list->datTag = 5;
  }
  void Position(const float (&p)[3]) override { position = CVector(p[0], p[1], p[2]); }
  // Only the first component is used, and it is stored as it comes, without the conversion
  // triggers get.
  void SecondVector(const float (&v)[3]) override { heading = v[0]; }
  // Appends the finished point to the list from Begin. If Begin found no room, the points of that
  // list are read and dropped.
  void Data(const PointData& d) override {
    if (!list) return;
    ::Point* p = list->AppendPoint();
    if (!p) {
      plat::Log("IPL %d: the point pool is full; point skipped", ipl);
      return;
    }
    p->position = position;
    p->heading = heading;
    // An empty name is not hashed; the point keeps the label key it was made with.
    if (d.names[1] && d.names[1][0]) p->labelKey = ComputeNameHash(d.names[1]);
    if (d.names[2] && d.names[2][0]) {
      uint32_t sound = 0;
      // The sound is set only if the lookup succeeds, so an unknown name leaves the point's own
      // value alone.
      if (svc::Audio().LoadedBankSound(d.names[2], sound)) p->sound = sound;
    }
    // Kept as read: the point's owners give them their meaning.
    p->placed.value = d.value2;
    p->placed.values[0] = d.five[0];
    p->placed.values[1] = d.five[1];
    // Here an empty name is stored as key 0, unlike the label above, which is left untouched.
    p->placed.nameKey = d.names2[1] && d.names2[1][0] ? ComputeNameHash(d.names2[1]) : 0;
  }
};

class PathPointsLoaderImpl : public PathPointsLoader {
 public:
  uint32_t v[3][3] = {};
  // The parameter is a reference to an array, so sizeof covers its three words and not a pointer.
  void First(const uint32_t (&a)[3]) override { std::memcpy(v[0], a, sizeof a); }
  void Second(const uint32_t (&a)[3]) override { std::memcpy(v[1], a, sizeof a); }
  void Third(const uint32_t (&a)[3]) override { std::memcpy(v[2], a, sizeof a); }
};

class PathLoaderImpl : public PathLoader {
 public:
  int32_t ipl = 0;
  PathPointsLoaderImpl points;
  void Begin(const char* name, uint32_t, uint32_t a, uint32_t b, uint32_t) override {
    char formed[260];
    PrefixedUpper(name, formed);
    // Has to come before the path's points: AddPathPoint takes no path argument, so the points can
    // only follow the path added last.
    svc::AI().AddPath(ipl, ComputeNameHash(formed), static_cast<uint8_t>(a),
                      static_cast<uint8_t>(b));
  }
  // One buffer serves all points. That works because PointDone passes its contents on before the
  // next point overwrites them.
  PathPointsLoader* GetPathPointsLoader(uint32_t) override { return &points; }
  void PointDone(uint32_t, PathPointsLoader*) override {
    svc::AI().AddPathPoint(points.v[0], points.v[1], points.v[2]);
  }
};

class PoiPointsLoaderImpl : public PoiPointsLoader {
 public:
  int32_t ipl = 0;
  const char* names[4] = {"", "", "", ""};
  // Copies of the four names, kept because the record arrives over several calls and is used only
  // in Values. names points into this array, so a copied object would point into the original.
  char store[4][256] = {};
  uint32_t value = 0;
  float position[3] = {}, second[3] = {};
  void NamesAndValue(const char* const (&n)[4], uint32_t v) override {
    for (int i = 0; i < 4; ++i) {
      // A null name becomes an empty string, and a name is cut at 255 characters.
      std::snprintf(store[i], sizeof store[i], "%s", n[i] ? n[i] : "");
      names[i] = store[i];
    }
    value = v;
  }
  void Position(const float (&p)[3]) override { std::memcpy(position, p, sizeof position); }
  void SecondVector(const float (&p)[3]) override { std::memcpy(second, p, sizeof second); }
  // Completes the record: name, position and second vector must have been handed over before, or
  // those of the previous one are used again.
  void Values(const uint32_t (&values)[14]) override {
    AddPlacedPoi(ipl, names, value, position, second, values);
  }
};

class PoiLoaderImpl : public PoiLoader {
 public:
  int32_t ipl = 0;
  PoiPointsLoaderImpl pois;
  void Begin(const char* name, uint32_t, uint32_t value, uint32_t) override {
    // The name is hashed as read, without the prefix and upper-casing that triggers, point lists
    // and paths get.
    AddPlacedPoiList(ipl, ComputeNameHash(name), value);
  }
  PoiPointsLoader* GetPoiPointsLoader(uint32_t) override {
    pois.ipl = ipl;
    return &pois;
  }
};

class PropLoaderImpl : public PropLoader {
 public:
  int32_t ipl = 0;
  CIplSlot* slot = nullptr;
  void Prop(const char* name, uint32_t) override {
    const int32_t index = FindTriggerIndexByName(name);
    Trigger* t = index >= 0 ? GetTriggerByIndex(index) : nullptr;
    // The trigger must exist already and allow a prop. The DT choice comes from the flag stored
    // when the trigger was read, not from the name given here.
    if (!t || !(t->flags & Trigger::kFlagMayCreateProp)) return;
    CreateTriggerProp(t, ipl, (t->flags & Trigger::kFlagDtName) != 0, slot);
  }
};

class RailLoaderImpl : public RailLoader {
 public:
  int32_t ipl = 0;
  CIplSlot* slot = nullptr;
  char name[256] = {};
  uint32_t value = 0;
  std::vector<float> xyz;
  void Begin(const char* n, uint32_t, uint32_t v, uint32_t) override {
    std::snprintf(name, sizeof name, "%s", n);
    value = v;
    xyz.clear();
  }
  void Point(uint32_t, float x, float y, float z) override {
    xyz.push_back(x), xyz.push_back(y), xyz.push_back(z);
  }
  // The rail is made only now because its creation takes the points together. Three floats make a
  // point, so 12 values are passed as 4 points.
  void End() override {
    CEntity* e =
        CreatePlacedRail(ipl, name, value, xyz.data(), static_cast<uint32_t>(xyz.size() / 3));
    if (!e) return;
    e->iplIndex = static_cast<uint8_t>(ipl);
    if (slot) RecordIplEntity(*slot, e);
  }
};

}  // namespace

// Holds one loader for each record kind and lends it out again for the next record, so loaders
// must reset their own leftovers in Begin where that matters. boundsOnly reaches only instances,
// projectiles and occluders.
class IplLoaderImpl::SectionLoaderImpl : public SectionLoader {
 public:
  CIplSlot* slot = nullptr;
  int32_t ipl = 0;
  bool whole = false;
  bool boundsOnly = false;

  ObjectInstanceLoaderImpl instances;
  ProjectileInstanceLoaderImpl projectiles;
  OcclusionVolumeLoaderImpl occluders;
  PerimeterLoaderImpl perimeters;
  TriggerLoaderImpl triggers;
  PointLoaderImpl points;
  PathLoaderImpl paths;
  PoiLoaderImpl pois;
  PropLoaderImpl props;
  RailLoaderImpl rails;

  ObjectInstanceLoader* GetInstanceLoader(uint32_t) override {
    instances.ipl = ipl, instances.slot = slot, instances.boundsOnly = boundsOnly;
    return &instances;
  }
  ProjectileInstanceLoader* GetProjectileLoader(uint32_t) override {
    projectiles.ipl = ipl, projectiles.slot = slot, projectiles.boundsOnly = boundsOnly;
    return &projectiles;
  }
  OcclusionVolumeLoader* GetOcclusionLoader(uint32_t) override {
    occluders.slot = slot, occluders.boundsOnly = boundsOnly;
    return &occluders;
  }
  PerimeterLoader* GetPerimeterLoader(uint32_t) override {
    perimeters.ipl = ipl;
    return &perimeters;
  }
  TriggerLoader* GetTriggerLoader(uint32_t) override {
    triggers.ipl = ipl, triggers.slot = slot;
    return &triggers;
  }
  PointLoader* GetPointLoader(uint32_t) override {
    points.ipl = ipl;
    return &points;
  }
  PathLoader* GetPathLoader(uint32_t) override {
    paths.ipl = ipl;
    return &paths;
  }
  PoiLoader* GetPoiLoader(uint32_t) override {
    pois.ipl = ipl;
    return &pois;
  }
  PropLoader* GetPropLoader(uint32_t) override {
    props.ipl = ipl, props.slot = slot;
    return &props;
  }
  RailLoader* GetRailLoader(uint32_t) override {
    rails.ipl = ipl, rails.slot = slot;
    return &rails;
  }
};

// Keeps a pointer to the slot, which must outlive this object. Clearing the shared perimeter keeps
// triggers from joining one of an earlier file; it also means two loaders should not be at work at
// once.
IplLoaderImpl::IplLoaderImpl(CIplSlot& slot, int32_t index, bool whole, bool boundsOnly)
    : m_sections(new SectionLoaderImpl) {
  m_sections->slot = &slot;
  m_sections->ipl = index;
  m_sections->whole = whole;
  m_sections->boundsOnly = boundsOnly;
  g_state.currentPerimeter = nullptr;
}

IplLoaderImpl::~IplLoaderImpl() {
  delete m_sections;
  g_state.currentPerimeter = nullptr;
}

// The same object is lent for each section and stays owned by this loader; the caller must not
// delete it.
SectionLoader* IplLoaderImpl::GetSectionLoader(uint32_t) { return m_sections; }

// Widens the range of the pool the entity lives in. Entities at 4 and 9 give the range 4 to 9, so
// entities of other files may lie between them and the range alone does not prove ownership. Other
// types are not recorded.
void RecordIplEntity(CIplSlot& slot, CEntity* e) {
  if (!e) return;
  // Tested before the type, since a projectile's index must be looked up in the projectile pool
  // whatever type it reports.
  if (e->GetFlag(kEfProjectile)) {
    Widen(slot.ranges[kIplRangeProjectiles], PoolIndex(CPools::GetProjectilePool(), e));
    return;
  }
  switch (e->GetType()) {
    case kEntityTypeBuilding:
      Widen(slot.ranges[kIplRangeBuildings], PoolIndex(CPools::GetBuildingPool(), e));
      break;
    case kEntityTypeDummy:
      Widen(slot.ranges[kIplRangeDummies], PoolIndex(CPools::GetDummyPool(), e));
      break;
    case kEntityTypePropAnim:
      Widen(slot.ranges[kIplRangePropAnims], PoolIndex(CPools::GetPropAnimPool(), e));
      break;
    case kEntityTypeObject:
      Widen(slot.ranges[kIplRangeObjects], PoolIndex(CPools::GetObjectPool(), e));
      break;
    default:
      break;
  }
}

// A rotation that is nearly only about z is set as a plain heading and needs no matrix; a tilted
// one goes through a matrix.
void SetInstanceOrientation(CEntity* e, float x, float y, float z, float w) {
  if (std::fabs(x) <= 0.005f && std::fabs(y) <= 0.005f) {
    // The angle is twice the arc cosine of w, with the sign opposite to z: z -0.7071 and w 0.7071
    // give about +1.571. The negated x, y and z below turn the same way.
    const float heading = z < 0.0f ? 2.0f * SafeAcos(w) : -2.0f * SafeAcos(w);
    e->SetHeading(heading);
    return;
  }
  // If no matrix can be had, the entity keeps the orientation it has.
  if (!e->HasMatrix() && !e->AllocateMatrix()) return;
  CMatrix m = e->GetMatrix();
  m.SetRotationFromQuaternion(CQuaternion(-x, -y, -z, w));
  e->SetMatrix(m, true);
}

// Queues a prop for CreatePendingTriggerProps. The same key may be queued twice and then gives two
// entries.
void AddPendingTriggerProp(HashID key, int32_t ipl, bool dt) {
  if (g_state.pendingCount >= kPendingPropsMax) {
    plat::Log("AddPendingTriggerProp: the table holds %d entries; refused", kPendingPropsMax);
    return;
  }
  g_state.pending[g_state.pendingCount++] = {key, ipl, static_cast<uint8_t>(dt ? 1 : 0)};
}

// Tries the waiting entries again; those whose trigger still cannot be found stay for a later
// call. slotOf may be null, and then the props are recorded in no slot.
void CreatePendingTriggerProps(CIplSlot* (*slotOf)(int32_t ipl)) {
  for (int32_t i = 0; i < g_state.pendingCount; ++i) {
    PendingProp& p = g_state.pending[i];
    if (p.ipl < 0) continue;
    const int32_t index = FindTriggerIndexByHash(p.key);
    Trigger* t = index >= 0 ? GetTriggerByIndex(index) : nullptr;
    if (!t) continue;
    CreateTriggerProp(t, p.ipl, p.dt != 0, slotOf ? slotOf(p.ipl) : nullptr);
    // Closes the entry, even if no prop came of it, so that it is not tried again. It must follow
    // the call above, which still reads the entry's ipl.
    p = {static_cast<HashID>(-1), -1, 0};
  }
}

// Counts only entries still waiting: after three are queued and one is placed, the result is 2
// while pendingCount stays 3.
int32_t GetPendingTriggerPropCount() {
  int32_t n = 0;
  for (int32_t i = 0; i < g_state.pendingCount; ++i) n += g_state.pending[i].ipl >= 0 ? 1 : 0;
  return n;
}

// Old entries stay in memory but are out of reach, since the loops stop at pendingCount. The
// current perimeter is not touched, unlike in a full reset.
void ClearPendingTriggerProps() { g_state.pendingCount = 0; }

void ResetIplLoaderState() { g_state.Reset(); }
