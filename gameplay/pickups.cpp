/*
 * Keeps pickups in a fixed table of records and gives each a world object only when the player is
 * near. The create functions fill a record, Update makes its object and tests for expiry,
 * collection and respawn, and UpdateObject moves and turns the object. Collect grants the item and
 * ends in Remove, which either frees the record or marks it absent until its respawn time. Handles
 * join a slot to a generation, so old ones stop matching when the slot is reused. Two memories
 * outlast the records: respawn times and collected identities.
 */
#include "gameplay/pickups.h"

#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/random_generator.h"
#include "gameplay/collectibles.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming.h"

// Records never move, as slot numbers are stored in handles and in the nearby and notice lists.
CPickup CPickups::s_records[kMaxPickups];
int32_t CPickups::s_nearby[kPickupNearbyMax];
int32_t CPickups::s_nearbyCount = 0;
int32_t CPickups::s_notice[kPickupNoticeMax];
int32_t CPickups::s_noticeCount = 0;
bool CPickups::s_ignoreRespawnDistance = false;
int32_t CPickups::s_collectedCount = 0;

namespace {
constexpr uint32_t kNoIdentity = 0xFFFFFFFFu;
constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr float kPulseStep = 0.05f;
constexpr float kFallStep = 0.12f;
constexpr int32_t kStatHealthPickups = 40;
constexpr uint8_t kCreatedByPlayer = 2;

// The respawn time of an absent area pickup whose record has been dropped, so that recreating the
// pickup does not bring it back early.
struct RespawnEntry {
  uint32_t identity = kNoIdentity;
  uint32_t time = 0;
};
RespawnEntry g_respawn[kPickupRespawnMemory];
// Next entry to write. The ring fills from the front, and once full the oldest entry is
// overwritten.
int32_t g_respawnRing = 0;
uint32_t g_collected[kPickupCollectedMemory];
bool g_collectedBit[kPickupCollectedMemory];
int32_t g_collectedCount = 0;
bool g_collectedFullNoted = false;
PickupSettings g_defaultSettings;
// One past the highest record made since the table was last cleared: only
// CreatePickup marks a record in use, so none past it is. The walks read it
// at each step, since a record made during a walk is met by it as before.
int32_t g_recordsEnd = 0;

// Game time has passed `t`, across the counter's wrap too.
bool Passed(uint32_t t) { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs - t) >= 0; }

// A model the service doesn't know gets default facts, not whatever a failed call may have left
// behind.
PickupModelFacts ModelFacts(int32_t model) {
  PickupModelFacts f;
  if (!svc::ActionTrees().PickupModel(model, &f)) f = PickupModelFacts{};
  return f;
}

float Horizontal(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The record must be an element of the table itself; a copy would give a meaningless slot.
int32_t SlotOf(const CPickup& r) { return static_cast<int32_t>(&r - CPickups::Record(0)); }

int32_t DisplayModel(const CPickup& r, const PickupModelFacts& f) {
  return f.displayModel >= 0 ? f.displayModel : r.model;
}
// Only the slot's state is read: the object itself may be gone.
bool ObjectSlotInUse(const CObject* object) {
  CPool* first = CPools::GetObjectPool();
  // Pools can be chained, and the chain may lead back to its start, hence the stop below. An
  // object found in no pool counts as in use.
  for (CPool* pool = first; pool; pool = pool->GetChainedPool()) {
    const int32_t i = pool->GetIndex(object);
    if (i >= 0) return !pool->IsFreeSlot(i);
    if (pool->GetChainedPool() == first) break;
  }
  return true;
}
}  // namespace

// Built from the raw bits of x and y plus the model, wrapping at 32 bits: model 1 at x 0, y 0
// gives 65536. z is left out, so falling or the added resting height does not change the key.
uint32_t CPickups::Identity(int32_t model, const CVector& position) {
  uint32_t x, y;
  std::memcpy(&x, &position.x, 4);
  std::memcpy(&y, &position.y, 4);
  return y * 10000u + static_cast<uint32_t>(model) * 65536u + x;
}

CPickup* CPickups::Record(int32_t slot) {
  return slot >= 0 && slot < kMaxPickups ? &s_records[slot] : nullptr;
}

void CPickups::Init() {
  s_ignoreRespawnDistance = false;
  for (CPickup& r : s_records) {
    if (r.InUse()) SaveRespawn(r);
    // Must run before the flags are cleared, because Remove uses them to tell whether an instance
    // has to be deleted.
    if (r.object) Remove(r, true, false);
    r.flags = 0;
    r.present = 0;
    // CreatePickup raises the generation before use, so the first handle in slot 5 has generation
    // 2 and is 0x20005.
    r.generation = 1;
    r.object = nullptr;
    r.amount = 0;
    r.area = 0;
  }
  for (RespawnEntry& e : g_respawn) e = RespawnEntry{};
  g_respawnRing = 0;
  g_collectedCount = 0;
  for (int32_t i = 0; i < kPickupCollectedMemory; ++i) {
    g_collected[i] = kNoIdentity;
    g_collectedBit[i] = false;
  }
  g_collectedFullNoted = false;
  g_defaultSettings = PickupSettings{};
  s_noticeCount = 0;
  s_nearbyCount = 0;
  g_recordsEnd = 0;
}

int32_t CPickups::CreatePickup(float x, float y, float z, int32_t model,
                               const PickupSettings* settings, bool worldCollectible,
                               int32_t amount, int32_t area, bool areaPickup) {
  const PickupModelFacts f = ModelFacts(model);
  // The caller's settings win, then the model's, then the shared defaults. They are copied into
  // the record below, so the pointer need not outlive the call.
  if (!settings) settings = f.hasSettings ? &f.settings : &g_defaultSettings;
  int32_t slot = 0;
  while (slot < kMaxPickups && s_records[slot].InUse()) ++slot;
  if (slot == kMaxPickups) return -1;
  // Keeps the walks that stop at g_recordsEnd from missing this slot.
  if (slot >= g_recordsEnd) g_recordsEnd = slot + 1;
  CPickup& r = s_records[slot];
  r.position = CVector(x, y, z + f.restingHeight);
  r.heading = f.defaultHeading * kDegToRad;
  r.owner = -1;
  r.object = nullptr;
  r.glowEffect = -1;
  r.settings = *settings;
  r.hits = 0;
  r.timer = 0;
  r.pulsePhase = 0.5f;
  r.pulseStep = kPulseStep;
  r.model = model;
  r.amount = amount;
  r.area = static_cast<uint8_t>(area);
  r.collectible = -1;
  r.present = 1;
  r.flags = kPickupInUse;
  if (r.settings.respawns) r.flags |= kPickupRespawns;
  // Only a pickup that is neither a world collectible nor an area pickup starts out falling.
  if (!worldCollectible && !areaPickup) r.flags |= kPickupFalling;
  if (worldCollectible) r.flags |= kPickupWorldCollectible;
  if (areaPickup) r.flags |= kPickupAreaPickup;
  // One timer serves two purposes: the expiry time while the pickup is present, the respawn time
  // while it is absent. A lifetime of 30 seconds adds 30000 ms.
  if (r.settings.expires && !worldCollectible)
    r.timer = CFrameTimer::m_gameTimeMs + static_cast<uint32_t>(r.settings.lifetime * 1000.0f);
  // An area pickup taken earlier comes back absent, with its old respawn time, so leaving and
  // returning does not refill it.
  if (areaPickup && r.settings.respawns) {
    const uint32_t id = Identity(model, r.position);
    for (const RespawnEntry& e : g_respawn) {
      // Entries fill from the front, so the first empty one ends the search.
      if (e.identity == kNoIdentity) break;
      if (e.identity != id) continue;
      r.present = 0;
      r.timer = e.time;
      break;
    }
  }
  // The generation runs from 1 to 65534. Since it never reaches 65535, no handle can equal -1, the
  // value for failure.
  r.generation = r.generation >= 65534 ? 1 : static_cast<uint16_t>(r.generation + 1);
  r.handle = static_cast<int32_t>((static_cast<uint32_t>(r.generation) << 16) |
                                  static_cast<uint32_t>(slot));
  return r.handle;
}

int32_t CPickups::CreatePickupAt(float x, float y, float z, int32_t model, bool falling,
                                 const PickupSettings* settings, const CEntity* headingSource,
                                 float spread) {
  const int32_t handle = CreatePickup(x, y, z, model, settings, false, 0, 0, false);
  CPickup* r = Record(IndexFromHandle(handle));
  if (!r) return handle;
  // Overrides the falling state that CreatePickup chose.
  if (falling)
    r->flags |= kPickupFalling;
  else
    r->flags &= static_cast<uint8_t>(~kPickupFalling);
  if (headingSource) {
    // u is 0.5 for a draw of 32767 and -0.5 for 0, so a spread of 90 turns the pickup by up to 45
    // degrees either way from the source's heading.
    const float u = static_cast<float>(plat::CRand()) / 32767.0f - 0.5f;
    const float degrees = headingSource->GetHeading() / kDegToRad + u * spread;
    r->heading = degrees * kDegToRad;
  }
  return handle;
}

int32_t CPickups::CreateAreaPickup(int32_t amount, float x, float y, float z, int32_t model,
                                   const PickupSettings* settings) {
  return CreatePickup(x, y, z, model, settings, false, amount, 0, true);
}

int32_t CPickups::CreateFromObject(int32_t collectible, CObject* object) {
  if (!object) return -1;
  const CVector& at = object->GetPosition();
  const int32_t handle =
      CreatePickup(at.x, at.y, at.z, object->modelIndex, nullptr, true, 1, object->areaCode, false);
  CPickup* r = Record(IndexFromHandle(handle));
  if (!r) return handle;
  // Set after creation because CreatePickup always starts the field at -1; RemoveCollectiblePickup
  // finds the record by it.
  r->collectible = static_cast<int16_t>(collectible);
  EnsureObject(*r);
  if (r->object) r->object->areaCode = r->area;
  return handle;
}

// Only -1 is rejected outright: generations above 32767 make other negative handles valid. A freed
// slot or a different generation gives -1.
int32_t CPickups::IndexFromHandle(int32_t handle) {
  if (handle == -1) return -1;
  const int32_t slot = handle & 0xFFFF;
  if (slot >= kMaxPickups) return -1;
  const CPickup& r = s_records[slot];
  if (!r.InUse() || r.generation != static_cast<uint16_t>(static_cast<uint32_t>(handle) >> 16))
    return -1;
  return slot;
}

CPickup* CPickups::FindByObject(const CEntity* entity) {
  if (!entity) return nullptr;
  for (CPickup& r : s_records)
    if (r.InUse() && r.object == entity) return &r;
  return nullptr;
}

// A stale or invalid handle counts as picked up, as does a pickup waiting to respawn.
bool CPickups::PickupIsPickedUp(int32_t handle) {
  const CPickup* r = Record(IndexFromHandle(handle));
  return !r || r->present == 0;
}

// Leaves slot numbers in the shared nearby list, replacing the previous result. Pickups more than
// 2 units above or below are passed over. The walk stops once the list is full, so sorting orders
// only the matches found by then.
void CPickups::FindPickupsInArea(float x, float y, float z, float radius, int32_t sort) {
  s_nearbyCount = 0;
  const CVector at(x, y, z);
  float dist[kPickupNearbyMax];
  for (int32_t i = 0; i < g_recordsEnd && s_nearbyCount < kPickupNearbyMax; ++i) {
    const CPickup& r = s_records[i];
    if (!r.InUse() || !r.present || std::fabs(r.position.z - z) > 2.0f) continue;
    const float d = Horizontal(r.position, at);
    if (d > radius) continue;
    // Insertion keeps equal distances in table order.
    int32_t k = s_nearbyCount++;
    // With distances 3 and 5 listed, a new 4 moves the 5 up one place and goes between them.
    if (sort)
      for (; k > 0 && dist[k - 1] > d; --k) {
        s_nearby[k] = s_nearby[k - 1];
        dist[k] = dist[k - 1];
      }
    s_nearby[k] = i;
    dist[k] = d;
  }
}

int32_t CPickups::FindPickupFacts(const CVector& at, float range, ConditionPickupFacts* out,
                                  int32_t max) {
  // Returns before the search on a null or empty output, so the nearby list is then left as it
  // was.
  if (!out || max <= 0) return 0;
  FindPickupsInArea(at.x, at.y, at.z, range, 1);
  int32_t n = 0;
  for (int32_t i = 0; i < s_nearbyCount && n < max; ++i) {
    const CPickup& r = s_records[s_nearby[i]];
    ConditionPickupFacts& f = out[n++];
    // May be null: a present pickup far from the player need not have an object.
    f.entity = r.object;
    f.flags = r.flags;
    f.id = r.handle;
    f.model = r.model;
    const CBaseModelInfo* mi = CModelInfo::GetModelInfo(r.model);
    f.modelKey = mi ? mi->nameKey : 0;
  }
  return n;
}

CObject* CPickups::LiveObject(int32_t handle) {
  const CPickup* r = Record(IndexFromHandle(handle));
  return r && r->present == 1 ? r->object : nullptr;
}

bool CPickups::WasCollected(int32_t model, const CVector& position) {
  const uint32_t id = Identity(model, position);
  for (int32_t i = 0; i < g_collectedCount; ++i)
    if (g_collected[i] == id) return g_collectedBit[i];
  return false;
}

void CPickups::RememberCollected(uint32_t identity) {
  for (int32_t i = 0; i < g_collectedCount; ++i)
    if (g_collected[i] == identity) {
      g_collectedBit[i] = true;
      return;
    }
  // When the memory is full the identity is not stored, and the log line is written once until the
  // next reset.
  if (g_collectedCount == kPickupCollectedMemory) {
    if (!g_collectedFullNoted)
      plat::Log("pickups: the collected memory holds %d pickups; later ones come back",
                kPickupCollectedMemory);
    g_collectedFullNoted = true;
    return;
  }
  g_collected[g_collectedCount] = identity;
  g_collectedBit[g_collectedCount++] = true;
}

// Only a respawning area pickup that is absent right now has a time worth keeping. Callers must
// save before clearing the in-use flag, since that is tested here.
void CPickups::SaveRespawn(const CPickup& r) {
  if (!(r.flags & kPickupAreaPickup) || !r.InUse() || (r.flags & kPickupWorldCollectible) ||
      !(r.flags & kPickupRespawns) || r.present)
    return;
  const uint32_t id = Identity(r.model, r.position);
  for (RespawnEntry& e : g_respawn)
    if (e.identity == id) {
      // A known identity is updated in place, which keeps one entry per pickup in the ring.
      e.time = r.timer;
      return;
    }
  g_respawn[g_respawnRing] = RespawnEntry{id, r.timer};
  g_respawnRing = (g_respawnRing + 1) % kPickupRespawnMemory;
}

// Takes the object from the record, and with consume set also settles the record's fate. Without
// consume the record stays in use with its timer and presence unchanged, so callers that want it
// gone clear the flag themselves.
void CPickups::Remove(CPickup& r, bool destroyObject, bool consume) {
  if (r.object) {
    if (r.flags & kPickupHasInstance) {
      r.object->DeleteRwObject();
      r.flags &= static_cast<uint8_t>(~kPickupHasInstance);
    }
    // Otherwise the object stays in the world without its instance, and the record just forgets
    // it.
    if (destroyObject) {
      CWorld::Remove(r.object);
      delete r.object;
    }
  }
  r.object = nullptr;
  r.glowEffect = -1;
  NoticeRemove(r);
  if (!consume) return;
  // World collectibles are freed even when their settings respawn. Others that respawn keep their
  // slot and handle and wait; a delay of 60 seconds adds 60000 ms.
  if (!(r.flags & kPickupRespawns) || (r.flags & kPickupWorldCollectible)) {
    r.flags &= static_cast<uint8_t>(~kPickupInUse);
  } else {
    r.present = 0;
    r.timer = CFrameTimer::m_gameTimeMs + static_cast<uint32_t>(r.settings.respawnDelay * 1000.0f);
  }
}

void CPickups::RemovePickup(int32_t handle, bool destroyObject) {
  CPickup* r = Record(IndexFromHandle(handle));
  if (!r) return;
  SaveRespawn(*r);
  Remove(*r, destroyObject, false);
  r->flags &= static_cast<uint8_t>(~kPickupInUse);
}

void CPickups::RemoveAll() {
  for (CPickup& r : s_records) {
    // Pickups whose settings do not allow it survive this call; RemovePickup and RemoveAllOfModel
    // do not ask.
    if (!r.InUse() || !r.settings.removedByRemoveAll) continue;
    SaveRespawn(r);
    Remove(r, true, false);
    r.flags &= static_cast<uint8_t>(~kPickupInUse);
  }
}

void CPickups::RemoveAllOfModel(int32_t model) {
  for (CPickup& r : s_records) {
    if (!r.InUse() || r.model != model) continue;
    SaveRespawn(r);
    Remove(r, true, false);
    r.flags &= static_cast<uint8_t>(~kPickupInUse);
  }
}

// The placed object going away is never the pickup's own (that one carries no collectible), so
// the pickup's object goes with the record, unless a walk emptying the pools took it first.
void CPickups::RemoveCollectiblePickup(int32_t collectible) {
  // Collect marks a collectible as collected before it removes the record, so a collected one is
  // left alone here.
  if (collectible < 0 || CCollectiblesMgr::IsCollected(collectible)) return;
  for (CPickup& r : s_records) {
    if (!r.InUse() || r.collectible != collectible) continue;
    // The object was already freed with its pool slot. Dropping the pointer and the instance flag
    // stops Remove from deleting it again.
    if (r.object && !ObjectSlotInUse(r.object)) {
      r.object = nullptr;
      r.flags &= static_cast<uint8_t>(~kPickupHasInstance);
    }
    Remove(r, true, false);
    r.flags &= static_cast<uint8_t>(~kPickupInUse);
  }
}

int32_t CPickups::DropFromList(const PickupListButes& list, const CVector& at) {
  // The probabilities are added up until they reach the draw. With entries of 0.3 and 0.5, a draw
  // of 0.6 passes the first and takes the second at 0.8; a draw of 0.9 drops nothing.
  const float draw = g_randomGenerator.NextFloat();
  float total = 0.0f;
  for (const PickupListButes::Entry& e : list.entries) {
    total += e.probability;
    if (total < draw) continue;
    // An entry without a model is a deliberate chance of no drop, and stays quiet, unlike an
    // unknown name.
    if (!e.model) return -1;
    int32_t model = -1;
    if (!CModelInfo::GetModelInfoByName(e.model, &model) || model < 0) {
      plat::Log("pickups: the pickup list's model \"%s\" is unknown; nothing drops",
                plat::PrintableName(e.model).c_str());
      return -1;
    }
    return CreatePickupAt(at.x, at.y, at.z, model, true, nullptr, nullptr, 0.0f);
  }
  return -1;
}

// A slot already on the list, or a full list, gives no HUD message.
void CPickups::NoticeAdd(CPickup& r) {
  const int32_t slot = SlotOf(r);
  for (int32_t i = 0; i < s_noticeCount; ++i)
    if (s_notice[i] == slot) return;
  if (s_noticeCount == kPickupNoticeMax) return;
  s_notice[s_noticeCount++] = slot;
  svc::Hud().PickupCannotCarry(r.model);
}

void CPickups::NoticeRemove(const CPickup& r) {
  const int32_t slot = SlotOf(r);
  for (int32_t i = 0; i < s_noticeCount; ++i)
    if (s_notice[i] == slot) {
      // The last entry fills the gap, so the list keeps no order.
      s_notice[i] = s_notice[--s_noticeCount];
      return;
    }
}

// Brings the pickup towards a visible object in steps: the object first, then the model, then the
// instance. False means not ready yet, and Update calls again on a later frame.
bool CPickups::EnsureObject(CPickup& r) {
  const PickupModelFacts f = ModelFacts(r.model);
  const int32_t display = DisplayModel(r, f);
  if (!r.object) {
    auto* o = new CObject(display, false);
    if (!o) return false;  // the object pool is full: try again next frame
    o->objectFlags |= kObjectPickup;
    // The pickup owns it: no sweep of the world's temporary or removable objects may delete it.
    o->creatorKind = kObjectCreatorOther;
    o->areaCode = r.area;
    o->SetPositionXYZ(r.position.x, r.position.y, r.position.z);
    CWorld::Add(o);
    r.object = o;
  }
  if (r.object->rwObject) return true;
  // The model loads in the background, so the object stands without an instance until it arrives.
  if (!CStreaming::HasModelLoaded(display)) {
    CStreaming::RequestModel(display, 0);
    return false;
  }
  r.object->CreateRwObject(0);
  if (!r.object->rwObject) return false;
  // Tells Remove that there is an instance to delete before the object goes.
  r.flags |= kPickupHasInstance;
  r.object->SetHeading(r.heading);
  r.object->UpdateRwFrame();
  return true;
}

void CPickups::UpdateObject(CObject* object) {
  CPickup* r = FindByObject(object);
  if (!r) return;
  const PickupModelFacts f = ModelFacts(r->model);
  if (r->flags & kPickupFalling) {
    // The line reaches one step plus the resting height below the centre, so the ground is found
    // before the pickup sinks in. At z 1.0 with resting height 0.2 it ends at 0.68; ground at 0.7
    // stops the fall at z 0.9.
    const float bottom = r->position.z - kFallStep - f.restingHeight;
    CVector hit, normal;
    if (svc::World().TestVerticalLine(r->position, bottom, hit, normal)) {
      r->flags &= static_cast<uint8_t>(~kPickupFalling);
      r->position.z = hit.z + f.restingHeight;
      if (f.landingSound) svc::Audio().PlaySoundAt(f.landingSound, r->position);
    } else if (r->area == 0 && r->position.z <= 0.0f && f.collectOnTouch) {
      r->flags &= static_cast<uint8_t>(~kPickupFalling);
      r->position.z = 0.0f;
    } else {
      r->position.z -= kFallStep;
    }
    object->SetPositionXYZ(r->position.x, r->position.y, r->position.z);
  }
  if (f.displayStyle >= 1 && f.displayStyle <= 3) {
    // The phase swings between 0 and 1 by 0.05 a call, so one sweep takes about 20 calls.
    r->pulsePhase += r->pulseStep;
    if (r->pulsePhase >= 1.0f) {
      r->pulsePhase = 1.0f;
      r->pulseStep = -kPulseStep;
    } else if (r->pulsePhase <= 0.0f) {
      r->pulsePhase = 0.0f;
      r->pulseStep = kPulseStep;
    }
  }
  if (f.displayStyle == 2 || f.displayStyle == 3) {
    // The scale runs from 0.375 at phase 0 to 0.875 at phase 1; a new pickup starts at 0.625.
    const float s = (r->pulsePhase + 0.75f) * 0.5f;
    object->scales[0] = object->scales[1] = object->scales[2] = s;
    object->scales[3] = 1.0f;
  }
  float heading = r->heading;
  // The turn comes from game time and is not added to the record, so the stored heading stays as
  // created. At 512 ms into the 2048 ms cycle it adds 1.565 radians.
  if (f.spins) heading += static_cast<float>(CFrameTimer::m_gameTimeMs % 2048u) * (6.26f / 2048.0f);
  object->SetOrientation(f.tilt[0] * kDegToRad, f.tilt[1] * kDegToRad, heading);
}

// Returns false when the collector can't use the pickup, and the record then stays for another
// try. Once the item is granted, the sound, count, memory and script notice follow, and removal
// comes last.
bool CPickups::Collect(CPickup& r, CPed* collector, bool withSound) {
  const PickupModelFacts f = ModelFacts(r.model);
  PickupCollectorFacts c;
  if (!svc::Peds().PickupCollector(collector, &c)) return false;
  int32_t sound = -1;
  switch (f.itemType) {
    case kPickupWeapon: {
      bool added = false;
      bool newWeapon = false;
      // A model that does not go into the inventory skips both grants but is still taken.
      if (f.intoInventory) {
        if (!svc::Weapons().HoldsWeapon(collector, r.model)) {
          svc::Weapons().AddAmmo(collector, r.model, 1, c.isPlayer);
          added = newWeapon = true;
        }
      }
      if (f.intoInventory && r.settings.amount >= 2 && f.ammoModel >= 0) {
        const PickupModelFacts ammo = ModelFacts(f.ammoModel);
        if (svc::Weapons().AmmoCount(static_cast<const CPed*>(collector), f.ammoModel) <
            ammo.maxCount) {
          // The first unit of the amount stands for the weapon itself: an amount of 5 gives the
          // weapon if it is not held, and 4 of its ammo.
          svc::Weapons().AddAmmo(collector, f.ammoModel, r.settings.amount - 1,
                                 c.isPlayer && !newWeapon);
          added = true;
        } else if (c.isPlayer) {
          NoticeAdd(r);
        }
      }
      // Weapon already held and no ammo added: leave the pickup where it is.
      if (f.intoInventory && !added) return false;
      sound = 6;
      break;
    }
    case kPickupAmmo:
      if (svc::Weapons().AmmoCount(static_cast<const CPed*>(collector), r.model) >= f.maxCount) {
        if (c.isPlayer) NoticeAdd(r);
        return false;
      }
      svc::Weapons().AddAmmo(collector, r.model, r.settings.amount, c.isPlayer);
      sound = 6;
      break;
    case kPickupHealthUp:
      if (c.health >= c.maxHealth) return false;
      svc::Peds().HealPed(collector, static_cast<float>(r.settings.amount));
      if (c.isPlayer) {
        CStats::IncrementStat(kStatHealthPickups, 1);
        svc::Hud().ShowPickupItem(r.model);
      }
      sound = 11;
      break;
    case kPickupSpeedUp:
      if (c.specialPoints >= c.maxSpecialPoints) return false;
      svc::Peds().AddSpecialPoints(collector, static_cast<float>(r.settings.amount));
      sound = 5;
      break;
    case kPickupSpecialUp:
      sound = 5;
      break;
    case kPickupMissionItem:
    case kPickupGift:
    case kPickupSpecialItem:
      // A ped created in the player's way may take these without being the player, but then no
      // item is counted.
      if (c.createdBy != kCreatedByPlayer) return false;
      if (c.isPlayer) {
        if (static_cast<int32_t>(CPlayerItems::GetCount(r.model)) >= f.maxCount) {
          NoticeAdd(r);
          return false;
        }
        // Must come before Remove, so that RemoveCollectiblePickup skips this record if it is
        // called for the same collectible.
        if (r.flags & kPickupWorldCollectible) CCollectiblesMgr::SetCollected(r.collectible, true);
        CPlayerItems::SetCount(r.model, CPlayerItems::GetCount(r.model) + 1);
      }
      sound = f.itemType == kPickupMissionItem ? 8 : f.itemType == kPickupGift ? 10 : 9;
      break;
    default:
      break;
  }
  if (withSound && c.isPlayer && sound >= 0) svc::Audio().PlayFrontEndSound(sound);
  if (c.isPlayer) ++s_collectedCount;
  // Only area pickups that never respawn are remembered, so that WasCollected can report them
  // later.
  if ((r.flags & kPickupAreaPickup) && !(r.flags & kPickupRespawns) &&
      !(r.flags & kPickupWorldCollectible) && !r.settings.notRemembered)
    RememberCollected(Identity(r.model, r.position));
  // Sent before Remove frees the record, while the script can still resolve the handle.
  if (r.owner >= 0 && !(r.flags & kPickupRespawns))
    svc::Script().PickupCollected(r.owner, r.handle);
  Remove(r, true, true);
  return true;
}

void CPickups::Update() {
  CVector player;
  const bool havePlayer = svc::Peds().PlayerCoors(&player);
  CPed* playerPed = svc::Peds().PlayerPed();
  for (int32_t i = 0; i < g_recordsEnd; ++i) {
    CPickup& r = s_records[i];
    if (!r.InUse()) continue;
    // Having no player counts as being too far away. Nothing below runs then, so expiry,
    // collection and respawn all wait until the player is in range.
    if (!havePlayer || Horizontal(r.position, player) > kPickupObjectRange) {
      // An object with no instance is dropped here to free its place; the record stays, and
      // EnsureObject makes a new one later.
      if (r.object && !r.object->rwObject && !(r.flags & kPickupWorldCollectible))
        Remove(r, true, false);
      continue;
    }
    if (r.present) {
      const PickupModelFacts f = ModelFacts(r.model);
      // An expired pickup stays while the camera can see it, unless its model skips that test, so
      // it does not vanish in view.
      if (!(r.flags & kPickupWorldCollectible) && r.settings.expires && Passed(r.timer) &&
          (f.noVisibilityTest || !r.object || !r.object->IsVisibleInCamera())) {
        Remove(r, true, true);
        continue;
      }
      if (!EnsureObject(r)) continue;
      if (!(r.flags & kPickupFalling) && playerPed) {
        PickupCollectorFacts c;
        // Touch needs a living player within 1 unit across and 2 units in height, and a pickup
        // that has stopped falling.
        if (svc::Peds().PickupCollector(playerPed, &c) && c.touchCollect && f.collectOnTouch &&
            c.health > 0.0f && std::fabs(r.position.z - player.z) <= 2.0f &&
            Horizontal(r.position, player) <= 1.0f && Collect(r, playerPed, true))
          continue;
      }
      NoticeRemove(r);
    } else if ((r.flags & kPickupRespawns) && Passed(r.timer)) {
      // Unless the distance is ignored, the pickup does not return while the player is close
      // enough to see it appear.
      if (Horizontal(r.position, player) <= kPickupRespawnRange && !s_ignoreRespawnDistance)
        continue;
      // The timer held the respawn time until now. Without a new expiry time the pickup would
      // count as expired on the next update.
      if (r.settings.expires)
        r.timer = CFrameTimer::m_gameTimeMs + static_cast<uint32_t>(r.settings.lifetime * 1000.0f);
      r.present = 1;
    }
  }
}

uint64_t CPickups::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  for (int32_t i = 0; i < kMaxPickups; ++i) {
    const CPickup& r = s_records[i];
    if (!r.InUse()) continue;
    uint32_t x, y, z;
    std::memcpy(&x, &r.position.x, 4);
    std::memcpy(&y, &r.position.y, 4);
    std::memcpy(&z, &r.position.z, 4);
    // Packs the slot into the low 16 bits, then the generation from bit 16, presence from bit 32
    // and flags from bit 40. Positions go in as raw bits, so the smallest difference changes the
    // hash.
    mix(static_cast<uint64_t>(i) | (static_cast<uint64_t>(r.generation) << 16) |
        (static_cast<uint64_t>(r.present) << 32) | (static_cast<uint64_t>(r.flags) << 40));
    mix((static_cast<uint64_t>(x) << 32) | y);
    mix((static_cast<uint64_t>(z) << 32) | static_cast<uint32_t>(r.model));
  }
  mix(static_cast<uint64_t>(s_collectedCount));
  return h;
}

void UpdateFlaggedPickups() { CPickups::Update(); }

// Unlike Init, this forgets the objects without removing them from the world, so it fits only
// where they are cleared away by other means.
void ResetPickupsState() {
  for (CPickup& r : CPickups::s_records) r = CPickup{};
  g_recordsEnd = 0;
  for (RespawnEntry& e : g_respawn) e = RespawnEntry{};
  g_respawnRing = 0;
  // Old identities may stay in the array; a count of zero keeps them from being read.
  g_collectedCount = 0;
  g_collectedFullNoted = false;
  g_defaultSettings = PickupSettings{};
  CPickups::s_nearbyCount = 0;
  CPickups::s_noticeCount = 0;
  CPickups::s_ignoreRespawnDistance = false;
  CPickups::s_collectedCount = 0;
}
