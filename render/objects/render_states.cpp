#include "render/objects/render_states.h"

#include <array>

#include "app/core/memory_heap.h"
#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/call_record.h"
#include "platform/gpu.h"
#include "render/objects/named_extra_data.h"
#include "services/render_service.h"

namespace {

constexpr int kStateCount = 31;
constexpr int kInitial[kStateCount] = {0, 0, 0, 1, 1, 0, 0, 2, 0, 2, 3, 1, 0, 0, 0, 0,  // 0 to 15
                                       0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0};    // 16 to 30
// Set from the start, so a state set or read needs no test of first use.
constinit std::array<int, kStateCount> g_states = std::to_array(kInitial);
// The fog the states set, kept as plain values so that setting a state
// makes no engine object; the property is made when first asked for.
struct Fog {
  bool on = false;
  uint32_t function = 0;
  NiColor colour;
  bool coloured = false;  // false: the engine's default colour
};
Fog g_fogState;
NiPointer<NiFogProperty> g_fog;
RwRasterImage* g_raster = nullptr;

int* States() { return g_states.data(); }

// Device states go through the renderer's cache, which the render layer
// above keeps.
NiDX9RenderStateManager* Cache() { return svc::Render().RenderStateCache(); }

int MapBlend(int value) { return value >= 1 && value <= 11 ? value : 3; }
int MapAlphaFunction(int value) { return value >= 1 && value <= 7 ? value : 8; }
int MapCull(int value) { return value == 2 || value == 3 ? value : 1; }

// The device state a state number writes; 0 for a kept-only one.
constexpr uint32_t DeviceStateOf(int state) {
  namespace rs = plat::gpu::rs;
  switch (state) {
    case kRsZTest:
      return rs::kZEnable;
    case kRsZWrite:
      return rs::kZWriteEnable;
    case kRsSrcBlend:
      return rs::kSrcBlend;
    case kRsDestBlend:
      return rs::kDestBlend;
    case kRsVertexAlpha:
      return rs::kAlphaBlendEnable;
    case kRsCullMode:
      return rs::kCullMode;
    case kRsStencilEnable:
      return rs::kStencilEnable;
    case kRsAlphaTestFunction:
      return rs::kAlphaFunc;
    case kRsAlphaTestRef:
      return rs::kAlphaRef;
    default:
      break;
  }
  if (state >= kRsStencilFail && state <= kRsStencilWriteMask)
    return rs::kStencilFail + uint32_t(state - kRsStencilFail);
  return 0;
}

// How a state's value becomes the device's.
enum class ValueMap : uint8_t { kSame, kBlend, kCull, kAlphaFunction };
constexpr ValueMap ValueMapOf(int state) {
  switch (state) {
    case kRsSrcBlend:
    case kRsDestBlend:
      return ValueMap::kBlend;
    case kRsCullMode:
      return ValueMap::kCull;
    case kRsAlphaTestFunction:
      return ValueMap::kAlphaFunction;
    default:
      return ValueMap::kSame;
  }
}

int MappedValue(ValueMap map, int value) {
  switch (map) {
    case ValueMap::kBlend:
      return MapBlend(value);
    case ValueMap::kCull:
      return MapCull(value);
    case ValueMap::kAlphaFunction:
      return MapAlphaFunction(value);
    case ValueMap::kSame:
      break;
  }
  return value;
}

// What setting each state number does and the device state it is, looked
// up once a set: the states that only keep (or send) their value take no
// test of the special ones.
enum class SetKind : uint8_t {
  kPlain,
  kRaster,
  kTextureMode,
  kFog,
  kFogColour,
  kFogType,
  kNothing,
  kRefused
};
struct StateSet {
  SetKind kind = SetKind::kPlain;
  ValueMap map = ValueMap::kSame;
  uint32_t device = 0;
};
constexpr auto kStateSets = [] {
  std::array<StateSet, kStateCount> table{};
  for (int i = 0; i < kStateCount; ++i) {
    table[size_t(i)].device = DeviceStateOf(i);
    table[size_t(i)].map = ValueMapOf(i);
  }
  table[0].kind = SetKind::kNothing;
  table[5].kind = table[13].kind = SetKind::kRefused;
  table[kRsRaster].kind = SetKind::kRaster;
  table[kRsTextureMode].kind = SetKind::kTextureMode;
  table[kRsFog].kind = SetKind::kFog;
  table[kRsFogColour].kind = SetKind::kFogColour;
  table[kRsFogType].kind = SetKind::kFogType;
  table[17].kind = table[18].kind = table[19].kind = SetKind::kNothing;
  return table;
}();
// A state number already checked to lie in [1, kStateCount).
uint32_t DeviceState(int state) { return kStateSets[size_t(state)].device; }

// The raster a texture holds, named "RwTexRaster" among its extra data.
class RwTexRasterData final : public NiBinaryExtraData {
  NiDeclareRTTI;

 public:
  bool IsStreamable() const override { return false; }
  bool IsCloneable() const override { return false; }
  RwRasterImage raster;
};

// Made at each use: a name kept for the program's life would outlive the
// engine's string table.
constexpr char kRasterName[] = "RwTexRaster";
NiFixedString RasterName() { return NiFixedString(kRasterName); }

void FillRaster(RwRasterImage* r, int32_t width, int32_t height, uint8_t type) {
  r->width = r->width2 = width;
  r->height = r->height2 = height;
  r->type = type;
  r->format = type == 1 ? 8 : (type == 4 || type == 5) ? 5 : 0;
  r->stride = r->stride2 = width * r->depth;
}

// A texture's raster record, attached to it on first use.
RwRasterImage* AttachRaster(NiTexture* texture, int32_t width, int32_t height) {
  auto* data = new RwTexRasterData;
  data->SetName(RasterName());
  RwRasterImage* r = &data->raster;
  if (const NiTexture::RendererData* data = texture->GetRendererData())
    if (const uint8_t bits = data->GetPixelFormat().GetBitsPerPixel()) r->depth = bits;
  FillRaster(r, width, height, 4);
  r->texture = texture;
  texture->AddExtraData(RasterName(), data);
  return r;
}

}  // namespace

NiImplementRTTI(RwTexRasterData, NiBinaryExtraData);

RwRasterImage* RwCreateRaster(int32_t width, int32_t height, int32_t, int32_t flags) {
  const uint8_t type = uint8_t(flags & 7);
  if (type == 4 && (flags & (kRasterDynamicFlag | kRasterDynamicFlagToo))) {
    NiTexture::FormatPrefs prefs;
    prefs.m_ePixelLayout = 2;
    prefs.m_eAlphaFmt = 2;
    prefs.m_eMipMapped = 0;
    NiDynamicTexture* owner =
        width > 0 && height > 0 ? NiDynamicTexture::Create(uint32_t(width), uint32_t(height), prefs)
                                : nullptr;
    if (!owner) return nullptr;
    owner->IncRefCount();
    return AttachRaster(owner, width, height);
  }
  ScopedMemoryTag tag(MemoryTagName::kRenderObject);
  auto* r = new RwRasterImage;
  FillRaster(r, width, height, type);
  return r;
}

RwRasterImage* RwGetTextureRaster(NiTexture* texture) {
  if (!texture) return nullptr;
  // No class derives from the raster's record, so its exact class is the
  // only kind that matches: found without walking the class tree.
  NiExtraData* found = FindNamedExtraData(texture, kRasterName);
  if (found && found->GetClassRecord() == &RwTexRasterData::ms_RTTI)
    return &static_cast<RwTexRasterData*>(found)->raster;
  return AttachRaster(texture, int32_t(texture->GetWidth()), int32_t(texture->GetHeight()));
}

int RwDestroyRaster(RwRasterImage* raster) {
  if (!raster) return 1;
  if (NiTexture* owner = raster->texture) {
    raster->texture = nullptr;
    owner->DecRefCount();
    return 1;
  }
  delete raster;
  return 1;
}

uint8_t* RwRasterLock(RwRasterImage* raster, int32_t* pitch) {
  auto* owner = raster ? NiDynamicCast<NiDynamicTexture>(raster->texture) : nullptr;
  if (!owner) return nullptr;
  int32_t rowPitch = 0;
  raster->lock = static_cast<uint8_t*>(owner->Lock(rowPitch));
  if (pitch) *pitch = rowPitch;
  return raster->lock;
}

RwRasterImage* RwRasterUnlock(RwRasterImage* raster) {
  auto* owner = raster ? NiDynamicCast<NiDynamicTexture>(raster->texture) : nullptr;
  if (!owner) return nullptr;
  raster->lock = nullptr;
  owner->Unlock();
  return raster;
}

namespace {
void FillFromFogState(NiFogProperty& fog) {
  fog.SetFog(g_fogState.on);
  fog.SetFogFunction(g_fogState.function);
  if (g_fogState.coloured) fog.m_kColor = g_fogState.colour;
}

// The device's fog follows the layer's at once, as its other states do,
// from the kept values: the layer's own property is made only when asked for.
void HandFogToRenderer() {
  NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent();
  NiDX9RenderStateManager* states = renderer ? renderer->GetRenderState() : nullptr;
  if (!states) return;
  // A fresh property's depth and colour where the layer keeps none.
  states->ApplyFog(g_fogState.on, g_fogState.function & 3, 1.0f,
                   g_fogState.coloured ? g_fogState.colour : NiColor{});
}
}  // namespace

NiFogProperty* GetRenderStateFog() {
  if (!g_fog) g_fog = new NiFogProperty;
  FillFromFogState(*g_fog);
  return g_fog;
}

namespace {
// The plain part of a set: the value kept as the device takes it, and sent
// where the state is a device's.
int SetPlainState(int state, int value, ValueMap map, uint32_t device) {
  const int kept = map == ValueMap::kSame ? value : MappedValue(map, value);
  g_states[size_t(state)] = kept;
  if (device)
    if (NiDX9RenderStateManager* cache = Cache()) cache->SetRenderState(device, uint32_t(kept));
  return 1;
}

[[gnu::noinline]] int SetSpecialState(SetKind kind, int state, int value) {
  switch (kind) {
    case SetKind::kRaster:
      // Only "none" fits here; a raster is set beside the states.
      if (value == 0) g_raster = nullptr;
      return SetPlainState(state, value, kStateSets[size_t(state)].map, 0);
    case SetKind::kTextureMode:
      g_states[kRsTextureAddressU] = value;
      g_states[kRsTextureAddressV] = value;
      return 1;
    case SetKind::kFog:
      g_fogState.on = value != 0;
      HandFogToRenderer();
      return 1;
    case SetKind::kFogColour: {
      const uint32_t v = uint32_t(value);
      g_fogState.colour = NiColor{float(v & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f,
                                  float((v >> 16) & 0xFF) / 255.0f};
      g_fogState.coloured = true;
      HandFogToRenderer();
      return 1;
    }
    case SetKind::kFogType:
      g_fogState.function = value == 2 || value == 3 ? 1 : 0;
      HandFogToRenderer();
      return 1;
    case SetKind::kRefused:
      return 0;
    case SetKind::kNothing:
    case SetKind::kPlain:
      break;
  }
  return 1;
}
}  // namespace

// Kept whole: split, its head (the call record and the range test) went
// out of line from the rest, and every set saved and restored its
// arguments twice.
[[gnu::noinline]] int RwSetRenderState(int state, int value) {
  plat::RecordCall("RwSetRenderState");
  // 0 and the refused 5 and 13 lie inside, and are answered by their kind.
  if (unsigned(state) >= unsigned(kStateCount)) return 1;
  const StateSet& set = kStateSets[size_t(state)];
  if (set.kind != SetKind::kPlain) return SetSpecialState(set.kind, state, value);
  return SetPlainState(state, value, set.map, set.device);
}

int RwGetRenderState(int state, int* out) {
  if (state == 5 || state == 13) return 0;
  if (!out) return 1;
  if (state < 1 || state >= kStateCount) return 1;
  int* s = States();
  switch (state) {
    case kRsTextureMode:
      *out = s[kRsTextureAddressU];
      return 1;
    case kRsVertexAlpha:
      if (NiDX9RenderStateManager* cache = Cache()) {
        cache->SetRenderState(plat::gpu::rs::kAlphaBlendEnable, uint32_t(s[state]));
        // Reading the blend switch also turns the alpha test off.
        cache->SetRenderState(plat::gpu::rs::kAlphaTestEnable, 0);
      }
      *out = s[state];
      return 1;
    case kRsFog:
      *out = g_fogState.on ? 1 : 0;
      return 1;
    case kRsFogColour: {
      const NiColor c = g_fogState.coloured ? g_fogState.colour : NiFogProperty().m_kColor;
      *out =
          int(uint32_t(c.r * 255.0f) | uint32_t(c.g * 255.0f) << 8 | uint32_t(c.b * 255.0f) << 16);
      return 1;
    }
    case kRsFogType:
      *out = g_fogState.function == 1 ? 3 : 1;
      return 1;
    case 17:
      *out = 0;
      return 1;
    default:
      break;
  }
  // The cache is asked only for the states the device holds; the cache's
  // own setter sends only a value it does not hold already.
  const uint32_t device = DeviceState(state);
  if (!device) {
    *out = s[state];
    return 1;
  }
  NiDX9RenderStateManager* cache = Cache();
  if (state >= kRsStencilEnable && state <= kRsStencilWriteMask) {
    *out = cache ? int(cache->GetRenderState(device)) : s[state];
    return 1;
  }
  if (cache) cache->SetRenderState(device, uint32_t(s[state]));
  *out = s[state];
  return 1;
}

void SetOverlayRenderStates() {
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
}

void RwSetTextureStageState(int, int) { plat::RecordCall("RwSetTextureStageState"); }

namespace {
// The alpha property's codes of the blend states' values.
uint32_t AlphaBlendCode(int value) {
  static constexpr uint32_t kCodes[12] = {0, 1, 0, 2, 3, 6, 7, 8, 9, 4, 5, 10};
  return value >= 0 && value < 12 ? kCodes[value] : 0;
}
uint32_t AlphaTestCode(int value) {
  static constexpr uint32_t kCodes[8] = {0, 7, 1, 2, 3, 4, 5, 6};
  return value >= 0 && value < 8 ? kCodes[value] : 0;
}
uint32_t FilterCode(int value) {
  switch (value) {
    case 1:
      return 0;
    case 3:
      return 3;
    case 4:
      return 4;
    case 5:
      return 5;
    case 6:
      return 2;
    default:
      return 1;
  }
}
}  // namespace

void RwSetRenderStateRaster(RwRasterImage* raster) { g_raster = raster; }
RwRasterImage* RwGetRenderStateRaster() { return g_raster; }

NiAVObject* FindFirstGeometry(NiAVObject* object) {
  if (!object) return nullptr;
  if (NiDynamicCast<NiGeometry>(object)) return object;
  if (NiNode* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiAVObject* found = FindFirstGeometry(node->GetAt(i))) return found;
  return nullptr;
}

RwRenderStateProperties* RwRenderStateProperties::Create(NiAVObject* object) {
  auto* set = new RwRenderStateProperties;
  set->m_spAlpha = new NiAlphaProperty;
  set->m_spAlpha->SetFlags(236);
  set->m_spFog = new NiFogProperty;
  set->m_spShade = new NiShadeProperty;
  set->m_spShade->SetSmooth(true);
  set->m_spStencil = new NiStencilProperty;
  set->m_spTexturing = new NiTexturingProperty;
  set->m_spTexturing->SetBaseMap(new NiTexturingProperty::Map);
  set->m_spZBuffer = new NiZBufferProperty;
  if (object) set->AttachTo(object);
  return set;
}

void RwRenderStateProperties::AttachTo(NiAVObject* object) {
  if (!object) return;
  NiProperty* const properties[] = {m_spAlpha,   m_spFog,       m_spShade,
                                    m_spStencil, m_spTexturing, m_spZBuffer};
  for (NiProperty* property : properties) {
    object->RemoveProperty(property->Type());
    object->AddProperty(property);
  }
}

void RwRenderStateProperties::AttachKeepingTexturing(NiAVObject* object) {
  if (!object) return;
  NiProperty* const properties[] = {m_spAlpha, m_spFog, m_spShade, m_spStencil, m_spZBuffer};
  for (NiProperty* property : properties) {
    object->RemoveProperty(property->Type());
    object->AddProperty(property);
  }
}

void RwRenderStateProperties::AttachToFirstGeometry(NiAVObject* object) {
  NiAVObject* geometry = FindFirstGeometry(object);
  AttachTo(geometry ? geometry : object);
}

void RwRenderStateProperties::Update() {
  const int* s = States();
  m_spAlpha->SetAlphaBlending(s[kRsVertexAlpha] != 0);
  if (s[kRsVertexAlpha]) {
    m_spAlpha->SetSrcBlendMode(AlphaBlendCode(s[kRsSrcBlend]));
    m_spAlpha->SetDestBlendMode(AlphaBlendCode(s[kRsDestBlend]));
  }
  if (const uint32_t test = AlphaTestCode(s[kRsAlphaTestFunction])) {
    m_spAlpha->SetAlphaTesting(true);
    m_spAlpha->SetTestMode(test);
    m_spAlpha->SetTestRef(uint8_t(s[kRsAlphaTestRef]));
  } else {
    m_spAlpha->SetAlphaTesting(false);
  }
  if (g_fogState.on) {
    // Read from a property of the moment: a draw leaves no layer fog behind.
    NiFogProperty fog;
    FillFromFogState(fog);
    m_spFog->SetFog(true);
    m_spFog->SetFogFunction(fog.GetFogFunction());
    m_spFog->m_kColor = fog.m_kColor;
    m_spFog->m_fDepth = fog.m_fDepth < 0.0f ? 0.0f : fog.m_fDepth;
  } else {
    m_spFog->SetFog(false);
  }
  m_spShade->SetSmooth(s[kRsState7] == 2);
  const int cull = s[kRsCullMode];
  m_spStencil->SetDrawMode(cull == 2 ? 2 : cull == 3 ? 1 : 3);
  NiTexturingProperty::Map* base = m_spTexturing->GetBaseMap();
  if (!base) {
    m_spTexturing->SetBaseMap(new NiTexturingProperty::Map);
    base = m_spTexturing->GetBaseMap();
  }
  if (g_raster) {
    const bool clampU = s[kRsTextureAddressU] == 3, clampV = s[kRsTextureAddressV] == 3;
    const uint32_t clamp = clampU && clampV ? 0 : clampU ? 1 : clampV ? 2 : 3;
    base->InitWithTexture(g_raster->texture, base->GetTextureIndex(), clamp,
                          FilterCode(s[kRsTextureFilterMode]), nullptr);
  } else {
    base->SetTexture(nullptr);
  }
  m_spZBuffer->SetZBufferTest(s[kRsZTest] != 0);
  m_spZBuffer->SetZBufferWrite(s[kRsZWrite] != 0);
}

void ResetRenderStatesState() {
  g_raster = nullptr;
  g_states = std::to_array(kInitial);
  g_fogState = Fog{};
  g_fog = nullptr;
}
