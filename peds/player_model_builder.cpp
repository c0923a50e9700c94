#include "peds/player_model_builder.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "peds/clothing_inventory.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "render/objects/txd_store.h"
#include "render/texture_composite.h"
#include "services/camera_service.h"
#include "services/render_service.h"
#include "services/story_service.h"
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

namespace {
std::string CompositeName(int32_t role) {
  char name[32];
  std::snprintf(name, sizeof name, "TORSOTORSOTORSO%d", static_cast<int>(role));
  return name;
}

// The palette's list with `old` put in place of `replacement`, or taken out
// when there is none.
void ReplaceTexture(TexDictionary* palette, NiTexture* old, NiTexture* replacement) {
  std::vector<NiTexturePtr> kept;
  for (uint32_t i = 0; i < palette->GetCount(); ++i) {
    NiTexture* t = palette->GetAt(i);
    if (t != old)
      kept.emplace_back(t);
    else if (replacement)
      kept.emplace_back(replacement);
  }
  palette->Clear();
  for (const NiTexturePtr& t : kept) palette->Add(t);
}

const char* TextureFileName(NiTexture* t) {
  const auto* file = NiDynamicCast<NiSourceTexture>(t);
  return file && file->GetFilename() ? file->GetFilename() : t->GetName();
}

// The three textures of a piece, found among the palette's entries from
// `first` on by their file names' roles rather than their places, so a
// dictionary short of a role shifts nothing.
void RolesFrom(TexDictionary* palette, uint32_t first, uint32_t end, NiTexture* (&roles)[3]) {
  for (NiTexture*& r : roles) r = nullptr;
  for (uint32_t i = first; i < end && i < palette->GetCount(); ++i) {
    NiTexture* t = palette->GetAt(i);
    const int32_t role = ModelBuilder::TextureRole(TextureFileName(t));
    if (role >= 0 && !roles[role]) roles[role] = t;
  }
}

struct TorsoTextures {
  NiTexture* skin[3] = {};   // the skin under the torso
  NiTexture* torso[3] = {};  // the torso piece's own, when it is not the skin
};

// Paints the tattoos into the skin's diffuse texture in order; stops at
// the first that cannot be loaded or painted. True when one was painted.
bool PaintTattoos(TexDictionary* palette, TorsoTextures& tex, const HashID* tattoos, int32_t n) {
  NiRenderedTexturePtr result;
  for (int32_t i = 0; i < n && tex.skin[0]; ++i) {
    const uint32_t before = palette->GetCount();
    if (ModelBuilder::LoadTexture(tattoos[i], palette, "tattoo", true) == 0) break;
    NiTexturePtr tattoo = palette->GetAt(before);
    NiRenderedTexturePtr painted =
        PaintTextureOver(tex.skin[0], tattoo, result, CompositeTextureSize());
    ReplaceTexture(palette, tattoo, nullptr);
    if (!painted) break;
    if (!result) {
      painted->SetName(CompositeName(0).c_str());
      ReplaceTexture(palette, tex.skin[0], painted);
      tex.skin[0] = painted;
    }
    result = painted;
  }
  if (result) KeepComposite(0, result);
  return result != nullptr;
}

// Each of the torso's textures painted over the skin's of its role; the
// sources go and the composites are appended. A role either side lacks is
// left as it is; a pass that fails leaves the torso uncomposited.
bool PaintTorso(TexDictionary* palette, const TorsoTextures& tex) {
  NiRenderedTexturePtr made[3];
  for (int32_t role = 0; role < 3; ++role) {
    if (!tex.skin[role] || !tex.torso[role]) continue;
    made[role] = PaintTextureOver(tex.skin[role], tex.torso[role], nullptr, CompositeTextureSize());
    if (!made[role]) return false;
    made[role]->SetName(CompositeName(role).c_str());
  }
  for (int32_t role = 0; role < 3; ++role) {
    if (!made[role]) continue;
    ReplaceTexture(palette, tex.torso[role], nullptr);
    ReplaceTexture(palette, tex.skin[role], nullptr);
  }
  for (int32_t role = 0; role < 3; ++role)
    if (made[role]) {
      palette->Add(made[role]);
      KeepComposite(role, made[role]);
    }
  return made[0] || made[1] || made[2];
}

}  // namespace

namespace ModelBuilder {
void GiveTorsoComposites(NiAVObject* torso, const TexDictionary* palette) {
  if (!torso) return;
  static constexpr uint32_t kSlot[3] = {NiTexturingProperty::BASE_INDEX,
                                        NiTexturingProperty::NORMAL_INDEX,
                                        NiTexturingProperty::GLOSS_INDEX};
  auto give = [&](NiAVObject* object) {
    auto* texturing = static_cast<NiTexturingProperty*>(object->GetProperty(NiProperty::TEXTURING));
    if (!texturing) return;
    for (int32_t role = 0; role < 3; ++role) {
      NiTexture* composite = palette->FindTexture(CompositeName(role).c_str());
      if (!composite) continue;
      if (NiTexturingProperty::Map* map = texturing->GetMap(kSlot[role]))
        map->SetTexture(composite);
      else
        texturing->SetMap(kSlot[role], new NiTexturingProperty::Map(composite, 0));
    }
  };
  auto* node = NiDynamicCast<NiNode>(torso);
  if (node && node->GetChildCount() > 0) {
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiAVObject* child = node->GetAt(i)) give(child);
  } else {
    give(torso);
  }
}

bool GatherTextures(TexDictionary* palette, const HashID (&parts)[6], const HashID* tattoos,
                    int32_t tattooCount) {
  for (int32_t role = 0; role < 3; ++role) KeepComposite(role, nullptr);
  if (!palette) return false;
  const HashID tanktop = Key("tanktop");
  const bool ownSkin = parts[kClothingTorso] == tanktop;
  TorsoTextures tex;
  for (int32_t slot = 0; slot < 6; ++slot) {
    if (!parts[slot]) continue;
    const uint32_t first = palette->GetCount();
    ModelBuilder::LoadTexture(parts[slot], palette, nullptr, false);
    if (slot == kClothingTorso) RolesFrom(palette, first, palette->GetCount(), tex.torso);
  }
  if (ownSkin) {
    for (int32_t role = 0; role < 3; ++role) tex.skin[role] = tex.torso[role];
    for (NiTexture*& t : tex.torso) t = nullptr;
  } else {
    ModelBuilder::LoadTexture(tanktop, palette, "skinbase", false);
    static constexpr const char* kSkin[3] = {"skinbase", "skinbase_n", "skinbase_s"};
    for (int32_t role = 0; role < 3; ++role) tex.skin[role] = palette->FindTexture(kSkin[role]);
  }
  PaintTattoos(palette, tex, tattoos, tattooCount);
  if (!ownSkin && parts[kClothingTorso]) PaintTorso(palette, tex);
  return !ownSkin || tattooCount > 0;
}
}  // namespace ModelBuilder

NiRenderedTexture* TorsoComposite(int32_t role) { return KeptComposite(role); }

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
    HashID tattoos[kTattooMax];
    const int32_t tattooCount = ChoosePlayerTattoos(wardrobe, tattoos);
    TexDictionary* palette = CTxdStore::GetDictionary(info->txdSlot);
    bool composited = false;
    if (palette) {
      palette->Clear();
      composited = ModelBuilder::GatherTextures(palette, parts, tattoos, tattooCount);
    }
    NiAVObjectPtr geometry[6];
    ModelBuilder::ConstructGeometryArray(info->txdSlot, parts, geometry);
    if (composited) ModelBuilder::GiveTorsoComposites(geometry[kClothingTorso], palette);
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

namespace {
bool NamesTorso(const NiAVObject* object) {
  const char* name = object->GetName().c_str();
  if (!name) return false;
  static constexpr char kTorso[] = "torso";
  for (const char* p = name; *p; ++p)
    if (strncasecmp(p, kTorso, sizeof kTorso - 1) == 0) return true;
  return false;
}

// The object named for the torso part, searched through each node's
// children.
NiAVObject* FindTorso(NiAVObject* object) {
  if (!object) return nullptr;
  if (NamesTorso(object)) return object;
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiAVObject* found = FindTorso(node->GetAt(i))) return found;
  return nullptr;
}
}  // namespace

bool CClothingManager::BuildCutscenePlayerModel(CEntity* object) {
  RwBaseObject* instance = object ? object->rwObject : nullptr;
  if (!instance || instance->type != RwObjectType::Clump) return false;
  NiAVObject* torso = nullptr;
  for (RwMeshInstance* atomic : static_cast<RwClumpModel*>(instance)->atomics)
    if ((torso = FindTorso(atomic->object))) break;
  if (!torso) {
    plat::Log("clothing: the cutscene player has no torso to repaint");
    return false;
  }
  CClothingInventory& wardrobe = CClothingInventory::Get();
  HashID parts[6];
  ChoosePlayerModelParts(wardrobe, true, parts);
  // Only the torso is repainted: no other part's textures are wanted.
  HashID torsoOnly[6] = {};
  torsoOnly[kClothingTorso] = parts[kClothingTorso];
  HashID tattoos[kTattooMax];
  const int32_t tattooCount = ChoosePlayerTattoos(wardrobe, tattoos);
  TexDictionary* palette = TexDictionary::Create();
  bool composited = false;
  {
    ScopedMemoryTag tag(kMemoryTagFirstMain);
    composited = ModelBuilder::GatherTextures(palette, torsoOnly, tattoos, tattooCount);
    if (composited) ModelBuilder::GiveTorsoComposites(torso, palette);
  }
  TexDictionary::Destroy(palette);
  return composited;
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

bool RepaintCutscenePlayerNow() {
  CEntity* object = svc::Story().CutscenePlayerObject();
  if (!object) return false;
  const bool running = GetClothingManager() != nullptr;
  if (!running) InitialiseClothing();
  const bool painted = GetClothingManager()->BuildCutscenePlayerModel(object);
  if (!running) ShutdownClothing();
  return painted;
}

int32_t PlayerModelBuilds() { return g_builds; }
void ResetPlayerModelBuilds() { g_builds = 0; }
