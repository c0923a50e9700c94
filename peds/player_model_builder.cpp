#include "peds/player_model_builder.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "engine/core/ni_source_texture.h"
#include "peds/clothing_inventory.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "render/objects/txd_store.h"
#include "services/camera_service.h"
#include "services/render_service.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/streaming/streaming.h"

namespace {
int32_t g_builds = 0;

constexpr uint8_t kBuilderRequestFlags = 0x0c;  // forced, priority
constexpr float kMascotCapFactor = 1.5f;

HashID Key(const char* name) { return ComputeNameHash(name); }

bool IsSkipped(const CClothingItem& piece) { return piece.nameKey == 0; }

// A copy of a dictionary texture that outlives the dictionary; the texture
// itself when it keeps no pixels to copy (the dictionary then stays until it
// is let go).
NiTexture* CopyTexture(NiTexture* texture) {
  auto* source = NiDynamicCast<NiSourceTexture>(texture);
  if (!source || !source->GetSourcePixelData()) return texture;
  NiSourceTexture* copy =
      NiSourceTexture::Create(source->GetSourcePixelData(), source->GetFormatPreferences());
  if (!copy) return nullptr;
  copy->SetName(source->GetName());
  copy->SetFilename(source->GetFilename());
  return copy;
}
}  // namespace

void ChoosePlayerModelParts(const CClothingInventory& wardrobe, bool cutscene, HashID (&keys)[6]) {
  const HashID none = Key("none");
  const HashID hair = Key("hair");
  bool longSleeve = false;
  for (const CClothingItem& piece : wardrobe.worn)
    if (piece.flags & kClothingLongSleeve) longSleeve = true;
  for (int32_t slot = 0; slot < kClothingSlotCount; ++slot) {
    CClothingItem piece = wardrobe.worn[slot];
    if (slot == kClothingHead && piece.nameKey == hair) piece = wardrobe.hair;
    keys[slot] = 0;
    if (IsSkipped(piece) || piece.nameKey == none) continue;
    if (longSleeve && (slot == kClothingLeftWrist || slot == kClothingRightWrist)) continue;
    keys[slot] = cutscene ? piece.cutsceneKey : piece.nameKey;
  }
}

int32_t ChoosePlayerTattoos(const CClothingInventory& wardrobe, HashID (&keys)[40]) {
  int32_t n = 0;
  for (uint32_t i = 0; i < wardrobe.tattooCount && i < kTattooMax; ++i)
    if (wardrobe.tattoos[i].nameKey != 0) keys[n++] = wardrobe.tattoos[i].nameKey;
  return n;
}

namespace ModelBuilder {

int32_t TextureRole(const char* fileName) {
  if (!fileName) return -1;
  if (std::strstr(fileName, "_d.") || std::strstr(fileName, "_D.")) return 0;
  if (std::strstr(fileName, "_n.") || std::strstr(fileName, "_N.")) return 1;
  if (std::strstr(fileName, "_s.") || std::strstr(fileName, "_S.")) return 2;
  return -1;
}

int32_t LoadTexture(HashID dictionary, TexDictionary* palette, const char* prefix, bool single) {
  const int32_t slot = CTxdStore::FindSlotByHash(dictionary, -1);
  if (slot < 0 || !palette) return 0;
  const int32_t id = slot + CTxdStore::kFirstStreamingId;
  const bool wasLoaded = CTxdStore::IsLoaded(slot);
  if (!wasLoaded) {
    CStreaming::RequestModel(id, kBuilderRequestFlags);
    CStreaming::LoadAllRequestedModels(false);
  }
  NiTexturePtr roles[3];
  if (const TexDictionary* source = CTxdStore::GetDictionary(slot)) {
    const uint32_t count = single ? 1u : 3u;
    for (uint32_t i = 0; i < count && i < source->GetCount(); ++i) {
      NiTexture* t = source->GetAt(i);
      const auto* file = NiDynamicCast<NiSourceTexture>(t);
      const char* name = file && file->GetFilename() ? file->GetFilename() : t->GetName();
      const int32_t role = single ? 0 : TextureRole(name);
      if (role < 0) continue;
      if (NiTexture* copy = CopyTexture(t)) roles[role] = copy;
    }
  }
  if (!wasLoaded) CStreaming::RemoveModel(id);
  static constexpr const char* kSuffix[3] = {"", "_n", "_s"};
  int32_t added = 0;
  for (int32_t role = 0; role < 3; ++role) {
    if (!roles[role]) continue;
    if (prefix) {
      const std::string name = std::string(prefix) + kSuffix[role];
      roles[role]->SetName(name.c_str());
      if (auto* file = NiDynamicCast<NiSourceTexture>(static_cast<NiTexture*>(roles[role])))
        file->SetFilename(name.c_str());
    }
    palette->Add(roles[role]);
    ++added;
  }
  return added;
}

void ConstructGeometryArray(int32_t txdSlot, const HashID (&keys)[6], NiAVObjectPtr (&out)[6]) {
  for (NiAVObjectPtr& o : out) o = nullptr;
  int32_t generic = -1;
  CBaseModelInfo* info = CModelInfo::GetModelInfoByName("generic", &generic);
  if (!info || info->kind != kModelInfoCloth || generic < 0) {
    plat::Log("ModelBuilder: no \"generic\" model record to load the clothing parts through");
    return;
  }
  auto* clumpInfo = static_cast<CClumpModelInfo*>(info);
  for (int32_t part = 0; part < 6; ++part) {
    if (keys[part] == 0) continue;
    const int32_t entry = CStreaming::FindExtraObjectEntry(keys[part]);
    if (entry < 0) continue;
    CStreaming::RemoveModel(generic);
    CStreaming::SwapItemLocation(generic, entry);
    const int16_t ownTxd = info->txdSlot;
    info->txdSlot = static_cast<int16_t>(txdSlot);
    CStreaming::RequestModel(generic, kBuilderRequestFlags);
    CStreaming::LoadAllRequestedModels(false);
    if (clumpInfo->clump)
      if (RwMeshInstance* atomic = RwClumpModel::GetFirstAtomic(clumpInfo->clump))
        if ((out[part] = atomic->object)) out[part]->Update(0.0f, false);
    CStreaming::RemoveModel(generic);
    info->txdSlot = ownTxd;
    CStreaming::SwapItemLocation(generic, entry);
  }
}

}  // namespace ModelBuilder

namespace {
// A new atomic on `frame` drawn as `pattern` is, showing `object`.
RwMeshInstance* PartAtomic(RwClumpModel* clump, RwTransformFrame* frame,
                           const RwMeshInstance* pattern, NiAVObject* object) {
  RwMeshInstance* atomic = RwClumpModel::CreateAtomic(clump, frame);
  if (!atomic) return nullptr;
  if (pattern) {
    atomic->subType = pattern->subType;
    atomic->objectFlags = pattern->objectFlags;
    atomic->syncCallback = pattern->syncCallback;
    atomic->alpha = pattern->alpha;
    atomic->ownerWord = pattern->ownerWord;
    atomic->ownerWord2 = pattern->ownerWord2;
    atomic->txdSlot = pattern->txdSlot;
    atomic->boundingSphere = pattern->boundingSphere;
    atomic->renderCallbackFn = pattern->renderCallbackFn;
    atomic->renderCallback = pattern->renderCallback;
    atomic->renderShort[0] = pattern->renderShort[0];
    atomic->renderShort[1] = pattern->renderShort[1];
    atomic->renderFloat[1] = pattern->renderFloat[1];
    atomic->flags = pattern->flags;
    atomic->renderByte = pattern->renderByte;
    atomic->skin = pattern->skin;
  }
  atomic->syncFlags |= kAtomicSphereDirty;
  RwMeshInstance::SetObject(atomic, object);
  return atomic;
}

// The frame the parts hang on: one of their own at the model's origin, right
// below the clump's. Every atomic but the clump's first is drawn at its own
// frame's place below the clump's, so on the body's frame (the hips, a joint
// off the origin) all but one part would be drawn that far off. A rebuild
// finds the frame the last build made.
RwTransformFrame* PartsFrame(RwClumpModel* clump) {
  RwTransformFrame* top = RwBaseObject::GetFrame(clump);
  if (!top) return nullptr;
  const RwMeshInstance* first = RwClumpModel::GetFirstAtomic(clump);
  RwTransformFrame* own = first ? first->frame : nullptr;
  if (own && own->parent == top && own->nameKey == 0 && own->children.empty() &&
      own->transform.translation.x == 0.0f && own->transform.translation.y == 0.0f &&
      own->transform.translation.z == 0.0f)
    return own;
  RwTransformFrame* frame = RwTransformFrame::Create();
  RwTransformFrame::AddChild(top, frame);
  return frame;
}

// The clump's atomics go and `make` gives the new ones, on the parts' frame.
template <typename Make>
void ReplaceAtomics(RwClumpModel* clump, Make make) {
  RwMeshInstance* first = RwClumpModel::GetFirstAtomic(clump);
  RwTransformFrame* frame = PartsFrame(clump);
  const std::vector<RwMeshInstance*> old = clump->atomics;
  if (frame) make(frame, first);
  for (RwMeshInstance* atomic : old) {
    RwClumpModel::RemoveAtomic(clump, atomic);
    RwMeshInstance::Destroy(atomic);
  }
}
}  // namespace

namespace ModelBuilder {

RwClumpModel* AssembleModel(RwClumpModel* base, const NiAVObjectPtr (&parts)[6]) {
  RwClumpModel* root = RwClumpModel::Clone(base);
  if (!root) return nullptr;
  ReplaceAtomics(root, [&](RwTransformFrame* frame, const RwMeshInstance* pattern) {
    for (const NiAVObjectPtr& part : parts)
      if (part)
        if (RwMeshInstance* atomic = PartAtomic(root, frame, pattern, part))
          atomic->renderFloat[0] = 10000.0f;
  });
  return root;
}

void DressInstance(RwClumpModel* instance, const RwClumpModel* built) {
  if (!instance || !built) return;
  ReplaceAtomics(instance, [&](RwTransformFrame* frame, const RwMeshInstance* own) {
    for (const RwMeshInstance* part : built->atomics) {
      RwMeshInstance* copy = RwMeshInstance::Clone(part);
      if (!copy) continue;
      // The skin record of the instance's own frames, not the template's.
      copy->skin = own ? own->skin : nullptr;
      RwBaseObject::AttachToFrame(copy, frame);
      RwClumpModel::AddAtomic(instance, copy);
      // Each part was loaded on a skeleton of its own: its bones are mapped
      // to the instance's joints by name, so it follows the live pose.
      svc::Render().BindSkinsToClump(copy->object, instance);
    }
  });
}

}  // namespace ModelBuilder

namespace {
// Puts the built root into the live entity and, for a ped, into its model
// record. The entity's instance keeps its frames and skeleton, so the
// animation goes on: only its atomics are swapped for copies of the built
// ones. A cutscene double shares the player's record, which keeps the
// player's own model.
void InstallPedModel(CEntity* entity, CPedModelInfo* info, RwClumpModel* root) {
  if (entity->IsPed()) {
    const int32_t txd = info->txdSlot;
    if (txd >= 0) CTxdStore::AddSlotRef(txd);
    // The body's spheres stay: the ped holds them, and the skeleton is the same.
    info->CClumpModelInfo::DeleteRwObject();
    info->SetClump(root, true);
    if (txd >= 0) CTxdStore::ReleaseSlotRef(txd);
  }
  RwBaseObject* instance = entity->rwObject;
  if (instance && instance->type == RwObjectType::Clump)
    ModelBuilder::DressInstance(static_cast<RwClumpModel*>(instance), root);
  if (!entity->IsPed()) RwClumpModel::Destroy(root);
}

void ApplyMascotHead(CEntity* entity, HashID headKey, CClothingInventory& wardrobe) {
  if (!entity->IsPed()) return;
  auto* ped = static_cast<CPed*>(entity);
  if (headKey != 0 && headKey == Key("mascot")) {
    wardrobe.savedHealthRegenCap = ped->healthRegenCap;
    ped->healthRegenCap *= kMascotCapFactor;
    ped->SetHealth(ped->healthRegenCap > ped->GetHealth() ? ped->healthRegenCap : ped->GetHealth());
  } else if (wardrobe.savedHealthRegenCap >= 0.0f) {
    ped->healthRegenCap = wardrobe.savedHealthRegenCap;
    wardrobe.savedHealthRegenCap = -1.0f;
  }
}
}  // namespace

bool CClothingManager::BuildPedModel(CEntity* entity) {
  if (!entity || entity->modelIndex < 0) return false;
  CBaseModelInfo* base = CModelInfo::GetModelInfo(entity->modelIndex);
  if (!base || base->kind != kModelInfoPed) return false;
  auto* info = static_cast<CPedModelInfo*>(base);
  if (!info->clump) return false;
  CClothingInventory& wardrobe = CClothingInventory::Get();
  const bool fade = svc::Camera().FadeState() == 0;
  if (fade) svc::Camera().Fade(0.0f, true);
  CFrameTimer::Suspend();
  HashID parts[6];
  ChoosePlayerModelParts(wardrobe, !entity->IsPed(), parts);
  RwClumpModel* root = nullptr;
  {
    ScopedMemoryTag tag(kMemoryTagFirstMain);
    if (TexDictionary* palette = CTxdStore::GetDictionary(info->txdSlot)) {
      palette->Clear();
      for (HashID key : parts)
        if (key) ModelBuilder::LoadTexture(key, palette, nullptr, false);
    }
    // The skin and tattoos are painted through render targets that the
    // builder cannot make yet, so the torso keeps its own textures.
    NiAVObjectPtr geometry[6];
    ModelBuilder::ConstructGeometryArray(info->txdSlot, parts, geometry);
    root = ModelBuilder::AssembleModel(info->clump, geometry);
  }
  if (root) {
    InstallPedModel(entity, info, root);
    ++g_builds;
  }
  ApplyMascotHead(entity, parts[kClothingHead], wardrobe);
  CFrameTimer::Resume();
  if (fade) {
    svc::Camera().Fade(0.0f, false);
    CFrameTimer::Update(true);
  }
  return root != nullptr;
}

bool BuildPlayerModelNow() {
  CPlayerPed* player = CPlayerSlot::Get().ped;
  if (!player) return false;
  const bool running = GetClothingManager() != nullptr;
  if (!running) InitialiseClothing();
  const bool built = GetClothingManager()->BuildPedModel(player);
  if (!running) ShutdownClothing();
  return built;
}

int32_t PlayerModelBuilds() { return g_builds; }
void ResetPlayerModelBuilds() { g_builds = 0; }
