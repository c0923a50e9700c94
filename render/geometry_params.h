#pragma once
// The per-geometry inputs of the game's effect material, kept as named extra
// data on each geometry (alpha settings, blend modes, normal bias, UV
// animation, shadow parameters, beam colour), how model preparation derives
// them from the engine's properties and the exported user properties, and
// the model-wide operations that change them. Main thread only.
#include <cstdint>

class NiAVObject;
class NiGeometry;
class NiTexture;
class TexDictionary;

// Parameter names; they are also the effect parameters' names.
namespace geometry_param {
inline constexpr const char* kMaterialAlpha = "fAlpha_Material";
inline constexpr const char* kHadAlpha = "bHadAlpha";
inline constexpr const char* kAlphaBlend = "bAlphaBlend";
inline constexpr const char* kSrcBlend = "iSrcBlend";
inline constexpr const char* kDestBlend = "iDestBlend";
inline constexpr const char* kAlphaTest = "bAlphaTest";
inline constexpr const char* kTestMode = "iTestMode";
inline constexpr const char* kTestRef = "iTestRef";
inline constexpr const char* kAlphaBlending = "bAlphaBlending";
inline constexpr const char* kColorWriteEnable = "iColorWriteEnable";
inline constexpr const char* kNormalBias = "fNBias";
inline constexpr const char* kUVAnim = "vUVAnim";
inline constexpr const char* kShadowParams = "vShadowParams";
inline constexpr const char* kBeamColor = "cBeamColor";
inline constexpr const char* kUserProps = "UserPropBuffer";
}  // namespace geometry_param

// Game bits of every scene object's 16-bit flags.
constexpr uint16_t kObjectNoShadow = 0x200;
constexpr uint16_t kObjectFlagA = 0x400;
constexpr uint16_t kObjectFlagB = 0x800;
constexpr uint16_t kObjectAlphaBlending = 0x1000;
constexpr uint16_t kObjectExplicitAlpha = 0x2000;
constexpr uint16_t kObjectRenderClose = 0x4000;
constexpr uint16_t kObjectFadedAlpha = 0x8000;
// Render bits of a geometry; the top four are never cleared.
constexpr uint32_t kRenderBitAdditive = 0x1;
constexpr uint32_t kRenderBitAlphaTested = 0x2;
constexpr uint32_t kRenderBitMirrorPass = 0x4;
constexpr uint32_t kRenderBitMainPass = 0x8;
constexpr uint32_t kRenderBitDrawLast = 0x10;
constexpr uint32_t kRenderBitsKept = 0xF0000000u;
// The engine's default alpha flags: blend off, source 6, destination 7.
constexpr uint16_t kDefaultAlphaFlags = 236;

// Preparation steps, in the order model preparation runs them.
void EnsureMaterialAlpha(NiGeometry* geometry);
void CaptureAlphaSettings(NiGeometry* geometry);
void EnsureNormalBias(NiGeometry* geometry);
// Counts zbias as set also when the geometry's own user properties say
// "Zbias"; nothing changes when neither it nor flagB is set.
void SetNormalBias(NiGeometry* geometry, bool zbias, bool flagB);
void EnsureUVAnimation(NiGeometry* geometry);
void EnsureBaseMap(NiGeometry* geometry);
void SetShadowParameters(NiGeometry* geometry);
// Puts the captured alpha settings back (when they were captured).
void RestoreAlphaSettings(NiGeometry* geometry);
void SetGeometryAlpha(NiGeometry* geometry, float alpha);

// User-property tests, case-insensitive substrings of "UserPropBuffer".
bool HasUserProperty(const NiAVObject* object, const char* word);
bool HasZbiasProperty(const NiAVObject* object);
bool HasNoShadowProperty(const NiAVObject* object);
bool HasRenderCloseProperty(const NiAVObject* object);
// Null, biped and dummy parts, and what the artists marked for removal.
bool IsHiddenModelNode(const NiAVObject* node);

// Model-wide operations: nothing for a null or hidden object; a node with a
// geometry list steps each listed geometry, else a geometry takes the step
// and a node passes it to its children in order.
void SetModelAlpha(NiAVObject* object, float alpha);
// The explicit alpha when flag 0x2000 is set, else 1.
void ApplyObjectAlpha(NiAVObject* object);
// The immediate-mode depth test and write into each geometry's z-buffer
// property; the shadow parameters' first two back to 0.5 and 100.
void SetZStateFromRenderState(NiAVObject* object);
// Each geometry gets a texturing property; the texture of the layer's
// current raster (state 1), when it has one, becomes its base map.
void SetBaseMapFromRenderState(NiAVObject* object);
// The packed colour's bytes, lowest first, over 255; the beam material
// becomes the active one.
void SetBeamColor(NiAVObject* object, uint32_t packed);
void SetBeamColorF(NiAVObject* object, float r, float g, float b, float a);
void SetUVAnimation(NiAVObject* object, const float pair[2]);
void SetGeometryFlagB(NiAVObject* object, bool on);
void ClearGeometryRenderBits(NiAVObject* object);
void SetMirrorPassBit(NiAVObject* object, bool on);
void SetMainPassBit(NiAVObject* object, bool on);

// The passes' render-bit tests.
bool IsMirrorPassGeometry(const NiGeometry* geometry);
bool IsMainPassGeometry(const NiGeometry* geometry);

// The n-th texture in the dictionary's own order; null when there are fewer.
NiTexture* GetTextureByPosition(const TexDictionary* dictionary, int32_t n);
// A walk callback: keeps the first texture (one reference added for the
// caller) in *out and stops the walk.
bool TakeFirstTextureCallback(NiTexture* texture, void* out);

// The two built-in textures, shared while any geometry holds them: the 2x2
// stand-in base map and the random-directions map (null when the data tree
// has no such file). No reference is added.
NiTexture* GetMissingBaseTexture();
NiTexture* GetRandomDirectionsTexture();
