/*
 * Passes requests for textures, models, lighting, markers and drawing on to the render modules
 * that do the work. Many methods are a single call; the others check their input or convert it
 * first. Dictionary slots tie some calls together: LoadMissionDictionary returns a slot with a
 * reference held, FindDictionaryTexture reads from it and ReleaseMissionDictionary gives it up.
 * The mirror queries read what the reflection manager last stored, so their answers change in the
 * course of a frame.
 */
#include "render/render_provider.h"

#include "engine/dx9/ni_dx9_renderer.h"
#include "render/display_settings.h"
#include "render/draw_2d.h"
#include "render/im3d.h"
#include "render/legacy_particles.h"
#include "render/geometry_params.h"
#include "render/reflection_manager.h"
#include "render/renderer_frame.h"
#include "render/render_services.h"
#include "render/sky.h"
#include "render/world_render_lists.h"
#include "render/zelko_main.h"
#include "render/zelko_renderer.h"

// The mission commands ask:
void RenderProvider::LockFps30(bool on) { SetLockFPS30(on); }

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/ni_node.h"
#include "render/model_builder.h"
#include "render/point_lights.h"
#include "render/world_markers.h"
#include "render/objects/txd_store.h"
#include "world/models/clump_model_info.h"
#include "world/models/simple_model_info.h"
#include "world/entities/entity.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "app/core/const_name_hash.h"

// A mission's dictionary: its slot is named by the file's base name and holds
// one reference while the mission keeps it.
int32_t RenderProvider::LoadMissionDictionary(const char* file) {
  if (!file) return -1;
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  char name[64];
  // The name ends at the first dot, not the last: "a/b/town.v2.txd" gives "town". Only forward
  // slashes count as separators, and names are cut to 63 characters.
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strcspn(base, ".")), base);
  const int slot = CTxdStore::FindOrAddSlot(name);
  if (slot < 0) return -1;
  // A slot that already has its dictionary is not loaded again, so two files with the same base
  // name share the first one's textures. The reference is added only after this succeeds; a result
  // of -1 leaves nothing to release.
  if (!CTxdStore::GetDictionary(slot) && !CTxdStore::LoadSlotFile(slot, file)) return -1;
  CTxdStore::AddSlotRef(slot);
  return slot;
}

void RenderProvider::ReleaseMissionDictionary(int32_t slot) {
  if (slot < 0) return;
  // The check keeps the count from dropping below zero. The slot is deleted whatever the count, so
  // its number must not be used afterwards.
  if (CTxdStore::GetNumRefs(slot) > 0) CTxdStore::DropSlotRef(slot);
  CTxdStore::DeleteSlot(slot);
}

NiTexture* RenderProvider::FindDictionaryTexture(int32_t slot, const char* name) {
  // A negative slot, a slot without a dictionary and a null name all give null, so a failed load's
  // -1 can be passed straight in.
  const TexDictionary* d = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr;
  return d && name ? d->FindTexture(name) : nullptr;
}

bool RenderProvider::TxdLoaded(HashID name) {
  const int slot = CTxdStore::FindSlotByHash(name, -1);
  // A slot can exist before its dictionary is loaded, so finding the name alone is not enough.
  return slot >= 0 && CTxdStore::IsLoaded(slot);
}

bool RenderProvider::TxdSlotAnyLanguage(HashID key, int32_t& slot) {
  // Whether the key was found is told by slot, which is -1 when it was not; the return value is
  // true either way.
  slot = CTxdStore::FindSlotByHash(key, -1);
  return true;
}

NiTexturePalette* RenderProvider::TexturePalette() { return CTxdStore::GetTexturePalette(); }

bool RenderProvider::RenderingSuppressed() { return WorldRenderSuppressed(); }

void RenderProvider::ClearDepthBuffer() { ClearRenderTarget(NiRenderer::CLEAR_ZBUFFER); }

NiDX9RenderStateManager* RenderProvider::RenderStateCache() {
  NiRenderer* frameRenderer = GetFrameRenderer();
  // Asked at every state set, some three hundred times a frame: the game's
  // own renderer is known by its exact type before the class tree is asked.
  if (frameRenderer && frameRenderer->GetClassRecord() == &ZelkoNiDX9Renderer::ms_RTTI)
    return static_cast<ZelkoNiDX9Renderer*>(frameRenderer)->GetRenderState();
  // Other renderers derived from NiDX9Renderer are still recognised here; with any other kind, or
  // none, the answer is null.
  auto* renderer = NiDynamicCast<NiDX9Renderer>(frameRenderer);
  return renderer ? renderer->GetRenderState() : nullptr;
}

// On success the model info is given the built model and taken is set. On failure taken is left as
// it was, so the caller must initialise it.
bool RenderProvider::GiveModelTemplate(int32_t model, NiObject* root, int32_t category,
                                       const char* shortName, bool& taken) {
  CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  // The class check has to come before the static casts to NiNode below, which check nothing
  // themselves.
  if (!info || !root || !root->IsKindOf(&NiNode::ms_RTTI)) return false;
  // Both of these kinds are cast to CSimpleModelInfo. Every other kind goes down the clump path,
  // so a new kind that is not a clump needs its own branch here.
  if (info->kind == kModelInfoSimple || info->kind == kModelInfoTime) {
    RwMeshInstance* atomic = BuildAtomicFromModel(static_cast<NiNode*>(root), model, shortName);
    if (!atomic) return false;
    static_cast<CSimpleModelInfo*>(info)->SetAtomic(atomic);
    taken = true;
    return true;
  }
  RwClumpModel* clump = BuildClumpFromModel(static_cast<NiNode*>(root), model, category, shortName);
  if (!clump) return false;
  static_cast<CClumpModelInfo*>(info)->SetClump(clump, false);
  taken = true;
  return true;
}

int64_t RenderProvider::VideoMemoryBudget() {
  // Not measured yet (or not measurable): no limit rather than none at all.
  const int64_t total = GetVideoMemoryTotal();
  return total > 0 ? total : INT32_MAX;
}

void RenderProvider::BakeZState(NiAVObject* object) { SetZStateFromRenderState(object); }

// The leading :: picks the free function. Without it the name would find this method, which would
// call itself without end.
void RenderProvider::AddLitObject(NiAVObject* object) { ::AddLitObject(object); }

void RenderProvider::ApplySkeletonToClump(RwClumpModel* clump) {
  if (clump) ::ApplySkeletonToClump(clump);
}

void RenderProvider::BindSkinsToClump(NiAVObject* object, RwClumpModel* clump) {
  ::BindSkinsToClump(object, clump);
}

void RenderProvider::LoadSkyDome(const char* modelPath) { CSky::AddDomeLayer(modelPath); }
void RenderProvider::AddParticle(int32_t kind, const CVector& point, const CVector& velocity,
                                 float size, uint32_t colour, int16_t spin, uint8_t frame) {
  // Red is in the top byte and alpha in the lowest: 0xFF8000C0 gives red 255, green 128, blue 0
  // and alpha 192.
  const CColourRGBA c(uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8),
                      uint8_t(colour));
  LegacyParticles::Create(kind, point, velocity, size, c, spin, frame);
}

void RenderProvider::RecomputeNightFactor() { CSky::RecomputeNightFactor(); }

float RenderProvider::NightFactor() { return CSky::NightFactor(); }

// The mounting conditions ask: the mirror chosen this frame, with its
// facing value and box.
bool RenderProvider::ActiveMirror(float* facing, CVector* boxMin, CVector* boxMax) {
  // With no mirror chosen the outputs are left untouched. Each pointer may be null when the caller
  // doesn't want that value.
  if (g_ReflectionManager.GetCurrentMirror() < 0) return false;
  if (facing) *facing = g_ReflectionManager.GetFacingValue();
  if (boxMin) *boxMin = g_ReflectionManager.GetFacingBoxMin();
  if (boxMax) *boxMax = g_ReflectionManager.GetFacingBoxMax();
  return true;
}

// True only while the reflection manager's Update is running, which includes the room scan as well
// as the drawing.
bool RenderProvider::MirrorViewBeingBuilt() { return g_ReflectionManager.IsRenderingMirror(); }

// The story's persistent entities ask: one scan from the main camera, so the
// models the view wants are requested now.
void RenderProvider::ScanWhileLoading() { CWorldRenderLists::BuildForCamera(); }

void RenderProvider::DrawImmediateTriangles(const ImmediateVertex* vertices, int32_t count,
                                            const uint16_t* indices, int32_t indexCount) {
  if (!vertices || count <= 0 || !indices || indexCount <= 0) return;
  // Static so its memory is reused from call to call. The contents are shared, so two calls must
  // not overlap.
  static std::vector<RwIm3DVertex> batch;
  batch.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const ImmediateVertex& v = vertices[i];
    // The normal is left zero, and the colour bytes are reordered from red, green, blue to blue,
    // green, red, with alpha last.
    batch[i] = RwIm3DVertex{v.x, v.y, v.z, 0.0f, 0.0f, 0.0f, {v.b, v.g, v.r, v.a}, v.u, v.v};
  }
  RwIm3DBeginBatch(batch.data(), static_cast<uint32_t>(count), nullptr, kIm3DTextured);
  // The indices are passed on unchecked: each must be below count, and three make a triangle.
  RwIm3DDrawIndexed(kIm3DTriList, indices, static_cast<uint32_t>(indexCount), 0);
  RwIm3DEndBatch();
}

void RenderProvider::DrawScreenPicture(float x0, float y0, float x1, float y1, NiTexture* texture,
                                       const uint8_t (&rgba)[4]) {
  // The texture coordinates run from 0 to 1 both ways, so the whole picture is stretched over the
  // box.
  DrawTexturedBox(x0, y0, x1, y1, texture, CColourRGBA(rgba[0], rgba[1], rgba[2], rgba[3]),
                  CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
}

void RenderProvider::ProcessLightEffects(CEntity* entity) {
  CLightEffects::ProcessLightEffects(entity);
}

void RenderProvider::SetupEntityLighting(const CVector& position) {
  // The result is held in one shared place until the next set-up or reset, so this must run just
  // before the entity it is meant for is drawn.
  CEntityLighting::SetUp(position);
}

void RenderProvider::ForgetMarkerOwner(const CEntity* entity) {
  CWorldMarkers::ForgetEntity(entity);
}

void RenderProvider::RequestThrownItemMarker(int32_t model, const CVector& at) {
  CWorldMarkers::RequestThrownItemMarker(model, at);
}

bool RenderProvider::IsLitModel(const CEntity* entity) {
  if (!entity || entity->modelIndex < 0) return false;
  const int32_t model = entity->modelIndex;
  if (IsLampModel(model)) return true;
  // A name's look-up answers a model holding that name, so a model named
  // otherwise is no coin and is not looked up.
  if (model >= kNumModelInfos) return false;
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  if (!info) return false;
  struct Coin {
    const char* name;
    HashID key;
  };
  // The keys are hashed at compile time, so the test for an ordinary model costs two integer
  // comparisons.
  static constexpr Coin kCoins[] = {{"coin_penny", ConstNameHash("coin_penny")},
                                    {"coin_dollar", ConstNameHash("coin_dollar")}};
  // The key is compared first because it is cheap. The look-up by name then confirms that the name
  // really leads to this model index, and not to another model with the same key.
  for (const Coin& coin : kCoins)
    if (info->nameKey == coin.key && CModelInfo::GetModelIndexByName(coin.name) == model)
      return true;
  return false;
}
