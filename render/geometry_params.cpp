/*
 * Keeps each geometry's effect inputs as named extra data and changes them together with its
 * engine properties. CaptureAlphaSettings takes a snapshot of the alpha property; SetGeometryAlpha
 * later overwrites that property to fade and goes back through RestoreAlphaSettings when the fade
 * ends, so the snapshot has to come first. Model-wide setters hand a small step to
 * ForModelGeometry, which finds the geometries. SetNormalBias and SetUVAnimation change only
 * parameters that already exist, so their Ensure steps must have run. Two shared textures sit in
 * static slots that hold no reference.
 */
#include "render/geometry_params.h"

#include <cctype>
#include <cstring>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_system.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_value_extra_data.h"
#include "platform/paths.h"
#include "render/display_settings.h"
#include "render/objects/named_extra_data.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"

namespace gp = geometry_param;

namespace {
constexpr const char* kRandomDirectionsFile = "Graphics\\NormalizedRandomDirections.tga";
constexpr const char* kBeamMaterial = "ZelkoBeam";
constexpr uint32_t kRandomDirectionsSlot = NiTexturingProperty::DETAIL_INDEX;
constexpr int32_t kAtiVendor = 2;
// The alpha property's own bits beside its fields.
constexpr uint16_t kAlphaMultisampleTest = 0x4000;
constexpr uint16_t kAlphaHigh = 0x8000;

// The built-in textures are shared but not held here: the last geometry to
// let one go ends it, so no engine object outlives the engine, and the next
// use makes it again.
class BuiltInTexture : public NiSourceTexture {
 public:
  explicit BuiltInTexture(NiTexture** slot) : m_ppkSlot(slot) {}
  ~BuiltInTexture() override {
    // Clears the slot only while it still points here, so a texture put there since is not
    // forgotten.
    if (*m_ppkSlot == this) *m_ppkSlot = nullptr;
  }

 private:
  NiTexture** m_ppkSlot;
};

// Plain pointers without a reference: Keep fills them and the texture's destructor empties them,
// so a non-null slot means the texture is alive.
NiTexture* g_missingBase = nullptr;
NiTexture* g_randomDirections = nullptr;

// Handed out without a reference, as made; null (and ended) when preloading
// is on and the renderer refuses it.
NiTexture* Keep(BuiltInTexture* texture, NiTexture** slot) {
  *slot = texture;
  if (NiSourceTexture::GetUsePreloading() && !texture->CreateRendererData()) {
    // The smart pointer takes the first reference and drops it at the end of the block, which
    // destroys the texture and, through its destructor, nulls the slot. That is why the slot is
    // returned below and not `texture`, which would dangle.
    NiTexturePtr end(texture);
  }
  return *slot;
}

// A substring test that ignores case. An empty word matches any text, even an empty one; a null
// text or word matches nothing.
bool ContainsNoCase(const char* text, const char* word) {
  if (!text || !word) return false;
  const size_t n = std::strlen(word);
  for (; *text; ++text) {
    size_t i = 0;
    while (i < n && text[i] &&
           std::tolower(static_cast<unsigned char>(text[i])) ==
               std::tolower(static_cast<unsigned char>(word[i])))
      ++i;
    if (i == n) return true;
  }
  return n == 0;
}

NiNode* AsNode(NiAVObject* object) {
  return object && object->IsKindOf(&NiNode::ms_RTTI) ? static_cast<NiNode*>(object) : nullptr;
}
NiGeometry* AsGeometry(NiAVObject* object) {
  return object && object->IsKindOf(&NiGeometry::ms_RTTI) ? static_cast<NiGeometry*>(object)
                                                          : nullptr;
}

// Null both when the name is absent and when the data under it is of another kind, so callers need
// just one test.
template <class T>
T* Param(const NiGeometry* geometry, const char* name) {
  return NiDynamicCast<T>(FindNamedExtraData(geometry, name));
}

// The named parameter of that kind, made with `make` when there is none (a
// parameter of another kind under the name is replaced).
template <class T, class Make>
T* EnsureParam(NiGeometry* geometry, const char* name, Make make) {
  if (T* found = Param<T>(geometry, name)) return found;
  geometry->RemoveExtraData(name);
  T* made = make();
  geometry->AddExtraData(name, made);
  return made;
}

void SetBool(NiGeometry* g, const char* name, bool value) {
  EnsureParam<NiBooleanExtraData>(g, name, [] { return new NiBooleanExtraData; })->SetValue(value);
}
void SetInt(NiGeometry* g, const char* name, int32_t value) {
  EnsureParam<NiIntegerExtraData>(g, name, [] { return new NiIntegerExtraData; })->SetValue(value);
}
bool GetBool(const NiGeometry* g, const char* name) {
  const auto* p = Param<NiBooleanExtraData>(g, name);
  return p && p->GetValue();
}
// `missing` comes back when the parameter is absent or not an integer, which lets
// RestoreAlphaSettings fall back to the property's present value.
int32_t GetInt(const NiGeometry* g, const char* name, int32_t missing) {
  const auto* p = Param<NiIntegerExtraData>(g, name);
  return p ? p->GetValue() : missing;
}

// The cast is unchecked: `type` must be the property type that T stands for, as in the three
// wrappers below.
template <class T>
T* EnsureProperty(NiAVObject* object, int32_t type) {
  if (auto* found = static_cast<T*>(object->GetProperty(type))) return found;
  auto* made = new T;
  object->AddProperty(made);
  return made;
}

NiAlphaProperty* EnsureAlpha(NiAVObject* object) {
  return EnsureProperty<NiAlphaProperty>(object, NiProperty::ALPHA);
}
NiTexturingProperty* EnsureTexturing(NiAVObject* object) {
  return EnsureProperty<NiTexturingProperty>(object, NiProperty::TEXTURING);
}
NiZBufferProperty* EnsureZBuffer(NiAVObject* object) {
  return EnsureProperty<NiZBufferProperty>(object, NiProperty::ZBUFFER);
}

void SetObjectFlag(NiAVObject* object, uint16_t bit, bool on) {
  const uint16_t flags = object->GetFlags();
  object->SetFlags(on ? uint16_t(flags | bit) : uint16_t(flags & ~bit));
}

// "bAlphaBlending" and "iColorWriteEnable" follow the property, each only
// when present.
void NoteBlending(NiGeometry* g, const NiAlphaProperty* alpha) {
  // Alpha testing counts as blending here, whereas CaptureAlphaSettings fills the same two
  // parameters from blending alone.
  const bool on = alpha->GetAlphaBlending() || alpha->GetAlphaTesting();
  if (auto* p = Param<NiBooleanExtraData>(g, gp::kAlphaBlending)) p->SetValue(on);
  if (auto* p = Param<NiIntegerExtraData>(g, gp::kColorWriteEnable)) p->SetValue(on ? 7 : 15);
}

// The walk every model-wide operation shares.
template <class Step>
void ForModelGeometry(NiAVObject* object, const Step& step) {
  // Tested again at each level of the recursion, so a culled child drops out with its whole
  // subtree. Geometries reached through m_kGeometryBelow are not tested for their own culled
  // state.
  if (!object || object->GetAppCulled()) return;
  if (!object->m_kGeometryBelow.empty()) {
    for (NiGeometry* g : object->m_kGeometryBelow)
      if (g) step(g);
    return;
  }
  if (NiGeometry* g = AsGeometry(object)) {
    step(g);
    return;
  }
  if (NiNode* node = AsNode(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) ForModelGeometry(node->GetAt(i), step);
}

// Creates the colour parameter on first use and also switches the active material, so a geometry
// changes material as soon as it is given a beam colour.
void SetColor(NiGeometry* g, float r, float g2, float b, float a) {
  EnsureParam<NiColorExtraData>(g, gp::kBeamColor, [] {
    return new NiColorExtraData;
  })->SetValue(r, g2, b, a);
  g->ApplyAndSetActiveMaterialByName(NiFixedString(kBeamMaterial));
}
}  // namespace

// --- Preparation steps ---------------------------------------------------------------

void EnsureMaterialAlpha(NiGeometry* geometry) {
  // An existing value is left alone, so running preparation again does not undo a fade; a new one
  // starts at 1, fully opaque.
  if (!geometry || Param<NiFloatExtraData>(geometry, gp::kMaterialAlpha)) return;
  EnsureParam<NiFloatExtraData>(geometry, gp::kMaterialAlpha,
                                [] { return new NiFloatExtraData(1.0f); });
}

// Has to run before SetGeometryAlpha touches the property: after a fade it would record the faded
// flags as the geometry's own, and RestoreAlphaSettings could never get back. kHadAlpha is set
// even when there was no alpha property, so it really marks that a snapshot exists.
void CaptureAlphaSettings(NiGeometry* geometry) {
  if (!geometry) return;
  SetBool(geometry, gp::kHadAlpha, true);
  NiAlphaProperty* alpha = static_cast<NiAlphaProperty*>(geometry->GetProperty(NiProperty::ALPHA));
  // A geometry without the property gets one with blending and testing off, so the snapshot below
  // describes an opaque surface and a later restore makes it opaque again.
  if (!alpha) {
    alpha = EnsureAlpha(geometry);
    alpha->SetFlags(kDefaultAlphaFlags);
    alpha->SetAlphaBlending(false);
    alpha->SetAlphaTesting(false);
  }
  SetBool(geometry, gp::kAlphaBlend, alpha->GetAlphaBlending());
  SetInt(geometry, gp::kSrcBlend, int32_t(alpha->GetSrcBlendMode()));
  SetInt(geometry, gp::kDestBlend, int32_t(alpha->GetDestBlendMode()));
  SetBool(geometry, gp::kAlphaTest, alpha->GetAlphaTesting());
  SetInt(geometry, gp::kTestMode, int32_t(alpha->GetTestMode()));
  SetInt(geometry, gp::kTestRef, alpha->GetTestRef());
  SetBool(geometry, gp::kAlphaBlending, alpha->GetAlphaBlending());
  SetInt(geometry, gp::kColorWriteEnable, alpha->GetAlphaBlending() ? 7 : 15);
}

// Unlike the other Ensure steps this resets an existing value to 0, so it must come before
// SetNormalBias or it would wipe the bias chosen there.
void EnsureNormalBias(NiGeometry* geometry) {
  if (!geometry) return;
  EnsureParam<NiFloatExtraData>(geometry, gp::kNormalBias, [] {
    return new NiFloatExtraData;
  })->SetValue(0.0f);
}

void SetNormalBias(NiGeometry* geometry, bool zbias, bool flagB) {
  if (!geometry) return;
  zbias = zbias || HasZbiasProperty(geometry);
  if (!zbias && !flagB) return;
  // One reason for a bias gives 0.001 and both together give 0.002. Without the parameter from
  // EnsureNormalBias nothing is stored.
  if (auto* bias = Param<NiFloatExtraData>(geometry, gp::kNormalBias))
    bias->SetValue(zbias && flagB ? 0.002f : 0.001f);
}

// Four zeros for a new parameter; one already present keeps its values, so a running animation is
// not reset.
void EnsureUVAnimation(NiGeometry* geometry) {
  if (!geometry || Param<NiFloatsExtraData>(geometry, gp::kUVAnim)) return;
  const float zeros[4] = {};
  EnsureParam<NiFloatsExtraData>(geometry, gp::kUVAnim,
                                 [&] { return new NiFloatsExtraData(4, zeros); });
}

void EnsureBaseMap(NiGeometry* geometry) {
  if (!geometry) return;
  NiTexturingProperty* texturing = EnsureTexturing(geometry);
  if (texturing->GetBaseTexture()) return;
  if (NiTexture* missing = GetMissingBaseTexture())
    texturing->SetBaseMap(new NiTexturingProperty::Map(missing, 0));
}

void SetShadowParameters(NiGeometry* geometry) {
  if (!geometry) return;
  NiTexturingProperty* texturing = EnsureTexturing(geometry);
  if (NiTexture* directions = GetRandomDirectionsTexture())
    texturing->SetMap(kRandomDirectionsSlot, new NiTexturingProperty::Map(directions, 0));
  const float values[4] = {0.5f, 100.0f, 0.0f, 1.0f};
  auto* params = EnsureParam<NiFloatsExtraData>(geometry, gp::kShadowParams,
                                                [&] { return new NiFloatsExtraData(4, values); });
  // The values given at creation reach only a new parameter; this loop puts an existing one back
  // to the same defaults.
  for (uint32_t i = 0; i < 4; ++i) params->SetValue(i, values[i]);
}

// Does nothing without a snapshot. A missing number keeps the property's present value, while a
// missing flag reads as false and turns blending or testing off.
void RestoreAlphaSettings(NiGeometry* geometry) {
  if (!geometry || !GetBool(geometry, gp::kHadAlpha)) return;
  NiAlphaProperty* alpha = EnsureAlpha(geometry);
  alpha->SetAlphaBlending(GetBool(geometry, gp::kAlphaBlend));
  alpha->SetSrcBlendMode(
      uint32_t(GetInt(geometry, gp::kSrcBlend, int32_t(alpha->GetSrcBlendMode()))));
  alpha->SetDestBlendMode(
      uint32_t(GetInt(geometry, gp::kDestBlend, int32_t(alpha->GetDestBlendMode()))));
  alpha->SetAlphaTesting(GetBool(geometry, gp::kAlphaTest));
  alpha->SetTestMode(uint32_t(GetInt(geometry, gp::kTestMode, int32_t(alpha->GetTestMode()))));
  alpha->SetTestRef(uint8_t(GetInt(geometry, gp::kTestRef, alpha->GetTestRef())));
}

// Applies one alpha to a geometry and can be called repeatedly. A fade below 0.99 overwrites the
// property's flags; any other value restores the snapshot first, so coming back to 1 undoes an
// earlier fade. Additive geometry never has its flags overwritten by a fade: its alpha travels
// only in kMaterialAlpha.
void SetGeometryAlpha(NiGeometry* geometry, float alpha) {
  if (!geometry) return;
  NiAlphaProperty* property =
      static_cast<NiAlphaProperty*>(geometry->GetProperty(NiProperty::ALPHA));
  if (!property) {
    property = EnsureAlpha(geometry);
    property->SetFlags(kDefaultAlphaFlags);
  }
  const bool capturedBlend = GetBool(geometry, gp::kAlphaBlend);
  const bool capturedTest = GetBool(geometry, gp::kAlphaTest);
  if (auto* a = Param<NiFloatExtraData>(geometry, gp::kMaterialAlpha)) a->SetValue(alpha);

  // Read before the flags are overwritten or restored below. Additive means blending with either
  // mode numbered below ALPHA_SRCALPHA; the default pair, source 6 and destination 7, is not. A
  // faded geometry keeps that default pair, so the next call can fade it again.
  const bool additive = property->GetAlphaBlending() &&
                        (property->GetSrcBlendMode() < NiAlphaProperty::ALPHA_SRCALPHA ||
                         property->GetDestBlendMode() < NiAlphaProperty::ALPHA_SRCALPHA);
  SetObjectFlag(geometry, kObjectFadedAlpha, false);
  if (!additive && alpha < 0.99f) {
    // Marks only geometry that blended or tested in its snapshot; a faded opaque one stays
    // unmarked. The flag was cleared above, so it never outlasts the fade.
    if (capturedBlend || capturedTest) SetObjectFlag(geometry, kObjectFadedAlpha, true);
    // Only the top three bits of the old flags survive and the rest becomes 0x12ED: the default
    // 236 (0x00EC) turns into 0x12ED, and 0x80EC into 0x92ED.
    property->SetFlags(uint16_t((property->GetFlags() & 0xF2ED) | 0x12ED));
  } else {
    RestoreAlphaSettings(geometry);
    // Comes after the restore, which may have switched testing back on from the snapshot; additive
    // geometry must end up untested and without depth writes.
    if (additive) {
      geometry->m_uiRenderFlags |= kRenderBitAdditive;
      EnsureZBuffer(geometry)->SetZBufferWrite(false);
      property->SetAlphaTesting(false);
    }
  }
  SetObjectFlag(geometry, kObjectAlphaBlending, property->GetAlphaBlending());
  // Follows the snapshot, not the property, so the bit is set even while a fade has replaced the
  // test settings. This function only sets render bits; ClearGeometryRenderBits takes them away.
  if (capturedTest) geometry->m_uiRenderFlags |= kRenderBitAlphaTested;

  uint16_t flags = property->GetFlags();
  // Only geometry that tests without blending can use multisampled testing, and only with more
  // than one sample. As an example, flags 0x8200 become 0x4200: the multisample bit goes in and
  // the high bit comes out.
  if (property->GetAlphaTesting() && !property->GetAlphaBlending()) {
    DisplaySettings settings;
    GetDisplaySettings(&settings);
    if (settings.AA > 1) {
      flags = uint16_t((flags | kAlphaMultisampleTest) & ~kAlphaHigh);
      // Stored before the vendor case below, whose two setters change the property directly;
      // storing `flags` after them would undo both.
      property->SetFlags(flags);
      if (GetGraphicsVendor() == kAtiVendor) {
        property->SetAlphaTesting(false);
        property->SetAlphaBlending(true);
      }
    }
  } else {
    // Removes a multisample bit left by an earlier call, for example when tested geometry has
    // since started to fade.
    property->SetFlags(uint16_t(flags & ~kAlphaMultisampleTest));
  }
  // A restore can bring back a captured reference of 0, so the minimum of 1 is applied after it on
  // each call.
  if (property->GetAlphaTesting() && property->GetTestRef() == 0) property->SetTestRef(1);
  // Last, so that the effect parameters describe the property as it finally stands.
  NoteBlending(geometry, property);
}

// --- User properties -----------------------------------------------------------------

bool HasUserProperty(const NiAVObject* object, const char* word) {
  const auto* props =
      NiDynamicCast<NiStringExtraData>(object ? object->GetExtraData(gp::kUserProps) : nullptr);
  return props && ContainsNoCase(props->GetValue(), word);
}

bool HasZbiasProperty(const NiAVObject* object) { return HasUserProperty(object, "Zbias"); }

bool HasNoShadowProperty(const NiAVObject* object) {
  // Both spellings are needed: "NoShadowCast" does not contain "NoCast".
  return HasUserProperty(object, "NoShadowCast") || HasUserProperty(object, "NoCast");
}

bool HasRenderCloseProperty(const NiAVObject* object) {
  return HasUserProperty(object, "RenderClose");
}

bool IsHiddenModelNode(const NiAVObject* node) {
  if (!node) return true;
  const char* name = node->GetName();
  // The biped names match anywhere in the name and by exact case, while "Dummy" must be the whole
  // name in any case: "dummy" is hidden, "Dummy01" is not unless its user properties say so.
  if (name && (std::strstr(name, "Bip0") || std::strstr(name, "BipH") ||
               std::strstr(name, "Biped Object") || NiStricmp(name, "Dummy") == 0))
    return true;
  return HasUserProperty(node, "remove_geometry");
}

// --- Model-wide operations -----------------------------------------------------------

void SetModelAlpha(NiAVObject* object, float alpha) {
  ForModelGeometry(object, [alpha](NiGeometry* g) { SetGeometryAlpha(g, alpha); });
}

// The flag and value of the object passed in decide for the whole model; values set on its
// children are not looked at.
void ApplyObjectAlpha(NiAVObject* object) {
  if (!object) return;
  SetModelAlpha(object,
                (object->GetFlags() & kObjectExplicitAlpha) ? object->m_fRenderValue : 1.0f);
}

void SetZStateFromRenderState(NiAVObject* object) {
  // Both start as on, which is what the geometries get if a query leaves its variable untouched.
  int test = 1, write = 1;
  RwGetRenderState(kRsZTest, &test);
  RwGetRenderState(kRsZWrite, &write);
  ForModelGeometry(object, [test, write](NiGeometry* g) {
    NiZBufferProperty* z = EnsureZBuffer(g);
    z->SetZBufferTest(test != 0);
    z->SetZBufferWrite(write != 0);
    if (auto* shadow = Param<NiFloatsExtraData>(g, gp::kShadowParams)) {
      shadow->SetValue(0, 0.5f);
      shadow->SetValue(1, 100.0f);
    }
  });
}

void SetBaseMapFromRenderState(NiAVObject* object) {
  RwRasterImage* raster = RwGetRenderStateRaster();
  NiTexture* texture = raster ? raster->texture : nullptr;
  ForModelGeometry(object, [texture](NiGeometry* g) {
    NiTexturingProperty* texturing = EnsureTexturing(g);
    // Without a texture the geometry still gets its texturing property, but the base map it has is
    // kept.
    if (!texture) return;
    // An existing map has only its texture exchanged, so its other settings stay as they were.
    if (NiTexturingProperty::Map* base = texturing->GetBaseMap())
      base->SetTexture(texture);
    else
      texturing->SetBaseMap(new NiTexturingProperty::Map(texture, 0));
  });
}

// As an example, 0x80FF0000 gives red 0, green 0, blue 1 and alpha 128/255, about 0.5.
void SetBeamColor(NiAVObject* object, uint32_t packed) {
  SetBeamColorF(object, float(packed & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 24) & 0xFF) / 255.0f);
}

void SetBeamColorF(NiAVObject* object, float r, float g, float b, float a) {
  ForModelGeometry(object, [=](NiGeometry* geometry) { SetColor(geometry, r, g, b, a); });
}

// Sets the first two of the four values and leaves the others. Geometry that never went through
// EnsureUVAnimation is skipped, not given the parameter.
void SetUVAnimation(NiAVObject* object, const float pair[2]) {
  const float u = pair[0], v = pair[1];
  ForModelGeometry(object, [u, v](NiGeometry* g) {
    if (auto* uv = Param<NiFloatsExtraData>(g, gp::kUVAnim)) {
      uv->SetValue(0, u);
      uv->SetValue(1, v);
    }
  });
}

void SetGeometryFlagB(NiAVObject* object, bool on) {
  ForModelGeometry(object, [on](NiGeometry* g) { SetObjectFlag(g, kObjectFlagB, on); });
}

// Clearing removes both pass bits as well, after which the two pass tests below are true for the
// geometry.
void ClearGeometryRenderBits(NiAVObject* object) {
  ForModelGeometry(object, [](NiGeometry* g) { g->m_uiRenderFlags &= kRenderBitsKept; });
}

void SetMirrorPassBit(NiAVObject* object, bool on) {
  ForModelGeometry(object, [on](NiGeometry* g) {
    g->m_uiRenderFlags =
        on ? g->m_uiRenderFlags | kRenderBitMirrorPass : g->m_uiRenderFlags & ~kRenderBitMirrorPass;
  });
}

void SetMainPassBit(NiAVObject* object, bool on) {
  ForModelGeometry(object, [on](NiGeometry* g) {
    g->m_uiRenderFlags =
        on ? g->m_uiRenderFlags | kRenderBitMainPass : g->m_uiRenderFlags & ~kRenderBitMainPass;
  });
}

// A geometry is left out of the mirror pass only when it has the main bit without the mirror bit.
// With neither bit, or with both, it belongs to both passes. The pointer must not be null.
bool IsMirrorPassGeometry(const NiGeometry* geometry) {
  const uint32_t bits = geometry->m_uiRenderFlags;
  return (bits & kRenderBitMirrorPass) || !(bits & kRenderBitMainPass);
}

// The same rule with the bits exchanged: only a mirror bit on its own keeps a geometry out of the
// main pass.
bool IsMainPassGeometry(const NiGeometry* geometry) {
  const uint32_t bits = geometry->m_uiRenderFlags;
  return (bits & kRenderBitMainPass) || !(bits & kRenderBitMirrorPass);
}

// --- Textures ------------------------------------------------------------------------

NiTexture* GetTextureByPosition(const TexDictionary* dictionary, int32_t n) {
  if (!dictionary || n < 0) return nullptr;
  return dictionary->GetAt(uint32_t(n));
}

// A null texture also ends the walk and leaves null in *out. Otherwise the caller owns the added
// reference and must release it.
bool TakeFirstTextureCallback(NiTexture* texture, void* out) {
  if (texture) texture->IncRefCount();
  *static_cast<NiTexture**>(out) = texture;
  return false;
}

// The result carries no reference of its own, so a caller that keeps it must take one, as the map
// in EnsureBaseMap does. It is null when preloading is on and the renderer refuses the texture;
// the next call then tries again.
NiTexture* GetMissingBaseTexture() {
  if (!g_missingBase) {
    auto* pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32);
    // Four opaque texels of four bytes each, red, green, blue and magenta, which fill the 2x2
    // image exactly: 2 * 2 * 4 = 16.
    static const uint8_t kPixels[16] = {255, 0, 0,   255, 0,   255, 0, 255,
                                        0,   0, 255, 255, 255, 255, 0, 255};
    std::memcpy(pixels->GetPixels(), kPixels, sizeof kPixels);
    auto* texture = new BuiltInTexture(&g_missingBase);
    texture->SetSourcePixelData(pixels);
    Keep(texture, &g_missingBase);
  }
  return g_missingBase;
}

NiTexture* GetRandomDirectionsTexture() {
  // A data tree without the map leaves the slot empty rather than asking
  // the renderer for a file that is not there every frame.
  if (!g_randomDirections && plat::ResolveDataPath(kRandomDirectionsFile)) {
    auto* texture = new BuiltInTexture(&g_randomDirections);
    texture->SetFilename(kRandomDirectionsFile);
    Keep(texture, &g_randomDirections);
  }
  return g_randomDirections;
}
