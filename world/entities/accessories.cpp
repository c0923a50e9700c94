/*
 * Puts accessory entities on peds from a table of ped/accessory pairs and looks after the ones
 * that come off. LoadPairs or AddPair fills the table; GiveAccessories matches a ped's model
 * against it, checks season and chance, and has AttachAccessory put the new object in both the
 * ped's container and the manager's live list. KnockOff empties the container slot but leaves the
 * object in the live list, where Update settles it on the ground and later deletes it. The
 * deleting paths call ReleaseModel first, because the accessory's destructor only removes the
 * attachment.
 */
#include "world/entities/accessories.h"

#include <cmath>
#include <cstring>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/random_generator.h"
#include "platform/log.h"
#include "services/animation_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "world/streaming/streaming.h"
#include "render/objects/rw_objects.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "app/core/const_name_hash.h"

namespace {

constexpr int32_t kLastModelIndex = 12199;
constexpr float kDroppedLifetime = 10.0f;
constexpr float kCameraKeepDistance = 5.0f;

// Entries 0 to liveCount - 1 of `live` are in use and the rest are null. Accessories keep pointers
// into `pairs`, so a pair must stay at its index while an accessory made from it exists.
struct ManagerState {
  CAccessory* live[kLiveAccessoryCapacity] = {};
  int32_t liveCount = 0;
  uint8_t allowBikeHelmet = 0;
  AccessoryPedPair pairs[kAccessoryPairCapacity];
  int32_t pairCount = 0;
};
ManagerState g_state;

char g_socketNames[kAccessorySocketNameCapacity][kAccessorySocketNameLength + 1] = {};
int32_t g_socketNameCount = 0;

// A zero key answers -1, the value that makes the callers look the name up again next time.
int32_t ResolveModel(HashID key) {
  return key ? CModelInfo::FindModelInRange(key, 0, kLastModelIndex) : -1;
}
// Whether a model answers to a key the way a look-up by key matches it.
bool NamedAs(int32_t model, HashID key) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  if (!info) return false;
  return info->nameKey == key || (info->kind == kModelInfoPed &&
                                  static_cast<const CPedModelInfo*>(info)->altNameKey == key);
}
bool IsLoaded(int32_t model) { return CStreaming::HasModelLoaded(model); }
void Request(int32_t model) {
  CStreaming::RequestModel(model, STREAMFLAGS_DONT_DELETE | STREAMFLAGS_FORCE);
}
// The game clock in seconds.
float Now() { return static_cast<float>(CFrameTimer::m_gameTimeMs) / 1000.0f; }

// Fills the gap with the last entry, so order is not kept: removing index 1 from A, B, C, D leaves
// A, D, C. For the last entry the copy is onto itself and the slot is then cleared.
void RemoveLiveAt(int32_t i) {
  g_state.live[i] = g_state.live[g_state.liveCount - 1];
  g_state.live[--g_state.liveCount] = nullptr;
}

// Ground below a point with the probe's found flag: no ground, no height.
bool GroundHeightAt(float x, float y, float* out) {
  bool found = false;
  const float z = CWorld::GetGroundHeightBelow(x, y, 100.0f, &found, kWorldListBuildings);
  if (found) *out = z;
  return found;
}

}  // namespace

// --- Pairs file -------------------------------------------------------------------------------

void AccessoryPedPairLoader::Load(Archive& archive) {
  char text[33] = {};
  if (archive.ReadString(text, sizeof text, "Ped")) pair_->pedNameKey = ComputeNameHash(text);
  text[0] = '\0';
  if (archive.ReadString(text, sizeof text, "Accessory"))
    pair_->accessoryNameKey = ComputeNameHash(text);
  char socket[kAccessorySocketNameLength + 1] = {};
  // A socket name that finds no room leaves the pair unusable (0xFFFF).
  auto socketIndex = [&](const char* key) -> uint16_t {
    socket[0] = '\0';
    if (!archive.ReadString(socket, sizeof socket, key)) return 0xFFFF;
    const int32_t i = AccessorySocketNames::AddName(socket);
    return i < 0 ? 0xFFFF : static_cast<uint16_t>(i);
  };
  pair_->pedSocket = socketIndex("SocketOnPed");
  pair_->accessorySocket = socketIndex("SocketOnAccessory");
  int32_t probability = 100;  // a pair without a chance always applies
  archive.ReadInt(&probability, "Probablility");
  pair_->probability = static_cast<uint8_t>(probability);
  bool winterOnly = false, allSeasons = false;
  archive.ReadBool(&winterOnly, "WinterOnly");
  archive.ReadBool(&allSeasons, "AllSeasons");
  pair_->seasonFlags = static_cast<uint8_t>((winterOnly ? kAccessoryWinterOnly : 0) |
                                            (allSeasons ? kAccessoryAllSeasons : 0));
}

// --- Socket names ------------------------------------------------------------------------------

int32_t AccessorySocketNames::AddName(const char* name) {
  if (!name) return -1;
  // The name is cut before the search, so names that differ only past the length limit share one
  // index. The copy leaves the last byte at its initial zero, which keeps a cut name terminated.
  char cut[kAccessorySocketNameLength + 1] = {};
  std::strncpy(cut, name, kAccessorySocketNameLength);
  for (int32_t i = 0; i < g_socketNameCount; ++i)
    if (std::strcmp(g_socketNames[i], cut) == 0) return i;
  if (g_socketNameCount >= kAccessorySocketNameCapacity) {
    plat::Log("accessory sockets: all %d names taken; no room for '%s'",
              kAccessorySocketNameCapacity, cut);
    return -1;
  }
  std::memcpy(g_socketNames[g_socketNameCount], cut, sizeof cut);
  return g_socketNameCount++;
}

// Null for an index outside the names held. AttachAccessory turns that into ped socket -1, and
// AttachToOwner into key 0.
const char* AccessorySocketNames::GetName(int32_t index) {
  return index >= 0 && index < g_socketNameCount ? g_socketNames[index] : nullptr;
}
int32_t AccessorySocketNames::GetCount() { return g_socketNameCount; }
void AccessorySocketNames::Clear() {
  std::memset(g_socketNames, 0, sizeof g_socketNames);
  g_socketNameCount = 0;
}

// --- CAccessory --------------------------------------------------------------------------------

static_assert(sizeof(CAccessory) <= static_cast<size_t>(PoolSlotStride(PoolId::Accessory)));

CAccessory::CAccessory() {
  SetType(kEntityTypeAccessory);
  mass = 1.0f;
  turnMass = 1.0f;
  airResistance = 0.97f;
  elasticity = 0.1f;
  // RestOnGround sets these same bits the other way round when the accessory comes to rest.
  physFlagsA = static_cast<uint8_t>((physFlagsA | 0x02) & ~0x0C);
}

// The model reference taken in Setup is not given back here; ReleaseModel must have run before the
// delete.
CAccessory::~CAccessory() {
  if (attachment) svc::Animation().RemoveAttachment(attachment);
  attachment = 0;
}

// Takes a slot from the accessory pool. As the operator is noexcept, a null result makes `new
// CAccessory` yield null without running the constructor, and AttachAccessory tests for that.
void* CAccessory::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetPool(PoolId::Accessory);
  if (!pool || size > static_cast<size_t>(PoolSlotStride(PoolId::Accessory))) return nullptr;
  return pool->New();
}

void CAccessory::operator delete(void* p) {
  if (p && CPools::GetPool(PoolId::Accessory)) CPools::GetPool(PoolId::Accessory)->Delete(p);
}

void CAccessory::Setup(int32_t model, int32_t accessorySocket, AM_RenObj* ownerModel,
                       int32_t socket, CEntity* ownerPed) {
  accessoryModel = model;
  accessorySocketName = accessorySocket;
  ownerAmModel = ownerModel;
  ownerSocket = socket;
  owner = ownerPed;
  // A negative model ends here with the fields stored but no reference taken; ReleaseModel makes
  // the same test and gives none back.
  if (model < 0) return;
  if (!IsLoaded(model)) Request(model);
  // Paired with the RemoveRef in ReleaseModel, which finds the model through accessoryModel.
  if (CBaseModelInfo* info = CModelInfo::GetModelInfo(model)) info->AddRef();
  if (rwObject) Detach();
  accessoryModel = model;
  SetModelIndex(model, true);
  AttachToOwner();
}

// Without a render object there is nothing to attach, and `attachment` keeps its value.
void CAccessory::AttachToOwner() {
  if (!rwObject) return;
  const char* name = AccessorySocketNames::GetName(accessorySocketName);
  const HashID key = name ? ComputeNameHash(name) : 0;
  attachment = svc::Animation().AttachAccessory(this, ownerAmModel, ownerSocket, key);
}

// Takes the accessory off its socket and deletes its render object, but keeps accessoryModel and
// the model reference. ReleaseModel is the call that gives those up.
void CAccessory::Detach() {
  if (attachment) svc::Animation().RemoveAttachment(attachment);
  attachment = 0;
  ownerAmModel = nullptr;
  if (accessoryModel >= 0) {
    DeleteRwObject();
    modelIndex = -1;
  }
}

void CAccessory::ReleaseModel() {
  if (accessoryModel >= 0)
    if (CBaseModelInfo* info = CModelInfo::GetModelInfo(accessoryModel)) info->RemoveRef();
  // Detach deletes the render object only while accessoryModel is still set, so the field is
  // cleared after it. That -1 also makes a second ReleaseModel drop no further reference.
  Detach();
  accessoryModel = -1;
}

// Drop clears the owner and adds the accessory to the moving list, so one that is still worn has
// no such entry to undo. For a dropped one this has to run before the delete, or the list would
// keep a pointer to a freed slot.
void CAccessory::RemoveFromWorldIfOwnerless() {
  if (owner) return;
  RemoveFromMovingList();
  Remove();
}

CVector CAccessory::GetRootPosition() const {
  if (const RwTransform* t = GetRwFrameMatrix()) return t->translation;
  return GetPosition();
}

float CAccessory::TimeSinceDropped() const { return Now() - droppedTime; }

// Turns a worn accessory into a free-falling one. It stays in the live list with its model
// reference, and the caller must clear the container slot as KnockOff does, because Update may
// delete the object from now on.
void CAccessory::Drop() {
  // Read before the attachment is removed, so the fall starts where the accessory's frame stood
  // while it was worn.
  const CVector at = GetRootPosition();
  if (attachment) svc::Animation().RemoveAttachment(attachment);
  attachment = 0;
  SetPosition(at);
  owner = nullptr;
  droppedTime = Now();
  const float r1 = g_randomGenerator.NextFloat();
  const float r2 = g_randomGenerator.NextFloat();
  const float r3 = g_randomGenerator.NextFloat();
  // For random numbers from 0 to 1 this gives x and y between -0.07 and 0.07 and z between 0 and
  // 0.07, never downward.
  CVector v(r1 * 0.14f - 0.07f, r2 * 0.14f - 0.07f, r3 * 0.07f);
  // Keeps the accessory from dropping almost straight down. With r1 = r2 = 0.5, x and y are both
  // 0, so each becomes 0.04, a sideways speed of about 0.057.
  if (std::sqrt(v.x * v.x + v.y * v.y) < 0.04f) v.x = v.y = 0.04f;
  moveSpeed = v;
  SetTurnSpeed(0.1f, 0.13f, 0.12f);
  AddToMovingList();
}

// Stops a dropped accessory once its bounding sphere reaches the ground. Update calls it for each
// dropped accessory that has a render object.
void CAccessory::RestOnGround() {
  CVector centre;
  GetBoundCentre(centre);
  const float r = GetBoundRadius();
  float ground = 0.0f;
  // Over empty space the accessory keeps falling instead of jumping up.
  if (!GroundHeightAt(centre.x, centre.y, &ground)) return;
  // The sphere's lowest point is at or above the ground, so the fall goes on.
  if (ground + r <= centre.z) return;
  const CVector& p = GetPosition();
  // Lifts by the depth of the overlap: with ground 10, radius 0.2 and centre height 10.1 the lift
  // is 0.1, which leaves the centre at 10.2, resting on the surface. The position moves by the
  // difference because the bound's centre need not be the entity's origin.
  SetPositionXYZ(p.x, p.y, p.z + (ground + r - centre.z));
  moveSpeed = CVector();
  turnSpeed = CVector();
  physFlagsA = static_cast<uint8_t>((physFlagsA | 0x0C) & ~0x02);
}

// --- Container ---------------------------------------------------------------------------------

void* CPedAccessoryContainer::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetPool(PoolId::AccessoryContainer);
  if (!pool || size > static_cast<size_t>(PoolSlotStride(PoolId::AccessoryContainer)))
    return nullptr;
  return pool->New();
}

void CPedAccessoryContainer::operator delete(void* p) {
  if (p && CPools::GetPool(PoolId::AccessoryContainer))
    CPools::GetPool(PoolId::AccessoryContainer)->Delete(p);
}

// Answers the slot used, 0 or 1, or 2 when both are taken; in that case the accessory is not
// stored and still belongs to the caller.
int32_t CPedAccessoryContainer::AddAccessory(CAccessory* accessory) {
  for (int32_t i = 0; i < 2; ++i)
    if (!slots[i]) {
      slots[i] = accessory;
      return i;
    }
  return 2;
}

void CPedAccessoryContainer::PreRenderAll() {
  for (CAccessory* a : slots)
    if (a) a->PreRender();
}

void CPedAccessoryContainer::RenderAll() {
  for (CAccessory* a : slots)
    if (a) a->Render();
}

void CPedAccessoryContainer::SetAlphaAll(uint8_t alpha) {
  for (CAccessory* a : slots)
    if (a) a->SetAlpha(alpha);
}

void CPedAccessoryContainer::ReleaseAll() {
  for (CAccessory*& a : slots)
    if (a) {
      // Has to come before the delete: it takes the pointer out of the live list and gives back
      // the model, but leaves the deleting to the container.
      CAccessoryManager::RemoveAccessory(a);
      delete a;
      a = nullptr;
    }
}

void CPedAccessoryContainer::KnockOff(float chance) {
  // Written as a negated test so that a NaN chance is turned away as well as zero and negative
  // ones.
  if (!(chance > 0.0f)) return;
  if (chance > 1.0f) chance = 1.0f;
  for (CAccessory*& a : slots) {
    if (!a) continue;
    const bool winterOnly = a->pairRecord && (a->pairRecord->seasonFlags & kAccessoryWinterOnly);
    // The random number is drawn before the winter test counts, so each worn accessory uses one
    // up, even a winter-only one that stays on. An accessory without a pair record can be knocked
    // off.
    if (g_randomGenerator.NextFloat() <= chance && !winterOnly) {
      a->Drop();
      // Only the slot is emptied. The object lives on in the manager's live list.
      a = nullptr;
    }
  }
}

// --- Manager -----------------------------------------------------------------------------------

void CAccessoryManager::LoadPairs(const char* fileName) {
  FileHandle file = fileName ? FileOpen(fileName, "rb") : nullptr;
  if (!file) {
    plat::Log("accessory pairs: cannot open '%s'", fileName ? fileName : "(null)");
    return;
  }
  TextFileArchive archive(file, TextFileArchive::kModeRead, true);
  for (;;) {
    if (g_state.pairCount >= kAccessoryPairCapacity) {
      // With the table full, one more object is asked for with no loader, just to learn whether
      // the file holds more. A file with exactly the capacity logs nothing.
      if (archive.LoadObject(nullptr, "AccessoryPedPair"))
        plat::Log("accessory pairs: more than %d pairs; the rest are ignored",
                  kAccessoryPairCapacity);
      break;
    }
    // A fresh pair for each object, so nothing carries over from the one before. It enters the
    // table only after a successful load.
    AccessoryPedPair pair;
    AccessoryPedPairLoader loader(&pair);
    if (!archive.LoadObject(&loader, "AccessoryPedPair")) break;
    g_state.pairs[g_state.pairCount++] = pair;
  }
}

void CAccessoryManager::Initialise() { RequestAccessoryModels(); }

// Resolves the accessory models still at -1 and requests those not loaded. It also withdraws the
// bike helmet permission, so SetAllowBikeHelmet(true) has to come after it.
void CAccessoryManager::RequestAccessoryModels() {
  for (int32_t i = 0; i < g_state.pairCount; ++i) {
    AccessoryPedPair& p = g_state.pairs[i];
    if (p.accessoryModel == -1) p.accessoryModel = ResolveModel(p.accessoryNameKey);
    if (p.accessoryModel >= 0 && !IsLoaded(p.accessoryModel)) Request(p.accessoryModel);
  }
  g_state.allowBikeHelmet = 0;
}

// Tries the whole table, so one ped can receive several accessories until its container is full.
// Models found on the way are stored in the pairs and not looked up again.
void CAccessoryManager::GiveAccessories(CEntity* ped) {
  if (!ped || !ped->IsPed() || g_state.pairCount == 0) return;
  const bool winter = svc::Gameplay().IsWinterOutdoors();
  // The helmet is looked up only for a pair whose accessory bears its name:
  // the look-up answers a model that does.
  constexpr HashID kHelmet = ConstNameHash("BIKEHELMET");
  // Differs from the -1 of a failed look-up, so the helmet is searched for at most once per call.
  int32_t helmet = -2;  // not looked up yet
  auto isHelmet = [&](int32_t model) {
    if (model < 0 || model > kLastModelIndex || !NamedAs(model, kHelmet)) return false;
    if (helmet == -2) helmet = ResolveModel(kHelmet);
    return helmet >= 0 && model == helmet;
  };
  for (int32_t i = 0; i < g_state.pairCount; ++i) {
    AccessoryPedPair& p = g_state.pairs[i];
    if (p.pedModel == -1 && p.accessoryModel == -1 && p.pedNameKey && p.accessoryNameKey) {
      // A pair that never resolves is looked up for every ped made: one walk.
      CModelInfo::FindModelsInRange(p.pedNameKey, p.accessoryNameKey, 0, kLastModelIndex,
                                    p.pedModel, p.accessoryModel);
    } else {
      if (p.pedModel == -1) p.pedModel = ResolveModel(p.pedNameKey);
      if (p.accessoryModel == -1) p.accessoryModel = ResolveModel(p.accessoryNameKey);
    }
    if (!g_state.allowBikeHelmet && isHelmet(p.accessoryModel)) continue;
    if (p.pedModel < 0 || p.pedModel != ped->modelIndex) continue;
    // An all-seasons pair passes at once, even with the winter flag set too. Otherwise the winter
    // flag must equal the weather answer: a winter-only pair passes only in winter, and a pair
    // with neither flag only outside it.
    const bool seasonOk = (p.seasonFlags & kAccessoryAllSeasons) ||
                          ((p.seasonFlags & kAccessoryWinterOnly) != 0) == winter;
    if (!seasonOk) continue;
    // A probability of 25 accepts draws up to 0.25. The draw comes after the ped and season tests,
    // so pairs that fail those use no random number.
    if (!(g_randomGenerator.NextFloat() <= p.probability / 100.0f)) continue;
    if (p.accessoryModel < 0) continue;
    // Requests the missing models of all pairs, not just this one. If this model is still not
    // loaded afterwards, the ped goes without it this time.
    if (!IsLoaded(p.accessoryModel)) RequestAccessoryModels();
    if (IsLoaded(p.accessoryModel))
      AttachAccessory(ped, p.accessoryModel, p.pedSocket, p.accessorySocket, &p);
  }
}

// Answers the container slot, 0 or 1, or -1 when nothing was attached. On success the container
// and the live list both point to the accessory, and the container deletes it if it is still worn
// at ReleaseAll.
int32_t CAccessoryManager::AttachAccessory(CEntity* ped, int32_t model, int32_t pedSocket,
                                           int32_t accessorySocket,
                                           const AccessoryPedPair* record) {
  CPedAccessoryContainer* box = svc::Peds().AccessoryContainer(ped);
  if (!ped || !box || !box->HasFreeSlot()) return -1;
  // Both capacity tests come before the accessory is made, so a refusal has nothing to undo.
  if (g_state.liveCount >= kLiveAccessoryCapacity) return -1;
  auto* a = new CAccessory;
  if (!a) return -1;  // the pool is full: nothing changed
  a->pairRecord = record;
  g_state.live[g_state.liveCount++] = a;
  const char* socketName = AccessorySocketNames::GetName(pedSocket);
  const int32_t socket =
      socketName ? svc::Peds().FindPedSocket(ped, ComputeNameHash(socketName)) : -1;
  AM_RenObj* am = svc::Peds().PedAnimModel(ped);
  a->Setup(model, accessorySocket, am, socket, ped);
  return box->AddAccessory(a);
}

// Does not delete: the caller still owns the object and must free it. An accessory that is not in
// the live list is left untouched.
void CAccessoryManager::RemoveAccessory(CAccessory* accessory) {
  for (int32_t i = 0; i < g_state.liveCount; ++i)
    if (g_state.live[i] == accessory) {
      accessory->RemoveFromWorldIfOwnerless();
      accessory->ReleaseModel();
      RemoveLiveAt(i);
      return;
    }
}

// Settles the dropped accessories and deletes at most one per call. A later match replaces an
// earlier one, so the candidate with the highest index goes; the rest wait for later calls.
void CAccessoryManager::Update() {
  CVector camera;
  const bool haveCamera = svc::Camera().Position(camera);
  int32_t candidate = -1;
  for (int32_t i = 0; i < g_state.liveCount; ++i) {
    CAccessory* a = g_state.live[i];
    if (a->owner) continue;
    if (!a->rwObject) {
      // With no render object there is nothing to see, so neither age nor distance is asked.
      candidate = i;
      continue;
    }
    a->RestOnGround();
    // Without a camera the huge distance leaves age alone to decide. With one, an accessory
    // dropped 12 seconds ago stays while 3 units away and may go at 6.
    const float away = haveCamera ? (a->GetRootPosition() - camera).Magnitude() : 1e30f;
    if (a->TimeSinceDropped() > kDroppedLifetime && away > kCameraKeepDistance) candidate = i;
  }
  if (candidate < 0) return;
  CAccessory* a = g_state.live[candidate];
  a->RemoveFromWorldIfOwnerless();
  a->ReleaseModel();
  RemoveLiveAt(candidate);
  delete a;
}

// Worn accessories are skipped here; PreRenderAll of their container handles those.
void CAccessoryManager::PreRenderDropped() {
  for (int32_t i = 0; i < g_state.liveCount; ++i)
    if (!g_state.live[i]->owner) g_state.live[i]->PreRender();
}

// Compares addresses without reading the entity, so the pointer need not refer to an accessory.
// Null answers false.
bool CAccessoryManager::IsLive(const CEntity* entity) {
  for (int32_t i = 0; i < g_state.liveCount; ++i)
    if (g_state.live[i] == entity) return true;
  return false;
}

void CAccessoryManager::RemoveDropped() {
  int32_t kept = 0;
  for (int32_t i = 0; i < g_state.liveCount; ++i) {
    CAccessory* a = g_state.live[i];
    if (a->owner) {
      // Moves the worn ones down in order; `kept` never passes `i`, so no unread entry is
      // overwritten. Worn A, dropped B, worn C becomes A, C.
      g_state.live[kept++] = a;
    } else {
      // Deleted too: an accessory left out of the list would hold its pool
      // slot for good.
      a->RemoveFromWorldIfOwnerless();
      a->ReleaseModel();
      delete a;
    }
  }
  // The tail still holds pointers that were moved down or deleted, so it is cleared.
  for (int32_t i = kept; i < g_state.liveCount; ++i) g_state.live[i] = nullptr;
  g_state.liveCount = kept;
}

// Deletes worn and dropped accessories alike. The pair table and socket names stay; ResetState is
// what clears those.
void CAccessoryManager::ShutDown() {
  for (int32_t i = 0; i < g_state.liveCount; ++i) {
    CAccessory* a = g_state.live[i];
    a->RemoveFromWorldIfOwnerless();
    a->ReleaseModel();
    delete a;
    g_state.live[i] = nullptr;
  }
  g_state.liveCount = 0;
  g_state.allowBikeHelmet = 0;
}

void CAccessoryManager::SetAllowBikeHelmet(bool on) { g_state.allowBikeHelmet = on ? 1 : 0; }
int32_t CAccessoryManager::GetPairCount() { return g_state.pairCount; }
AccessoryPedPair* CAccessoryManager::GetPair(int32_t i) {
  return i >= 0 && i < g_state.pairCount ? &g_state.pairs[i] : nullptr;
}
// Stores a copy of the pair; false means the table is full and nothing changed.
bool CAccessoryManager::AddPair(const AccessoryPedPair& pair) {
  if (g_state.pairCount >= kAccessoryPairCapacity) return false;
  g_state.pairs[g_state.pairCount++] = pair;
  return true;
}
int32_t CAccessoryManager::GetLiveCount() { return g_state.liveCount; }
CAccessory* CAccessoryManager::GetLive(int32_t i) {
  return i >= 0 && i < g_state.liveCount ? g_state.live[i] : nullptr;
}

// Empties the live list without deleting what it points to, so ShutDown belongs before it. The
// socket names go together with the pairs, which hold indices into them.
void CAccessoryManager::ResetState() {
  g_state = ManagerState{};
  AccessorySocketNames::Clear();
}
