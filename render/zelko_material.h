// The game's material: it reduces a geometry's properties, lights and
// texture effects to technique bits, and finds the shader of the material's
// name with that technique, falling back to simpler techniques and then to
// the plain "ZelkoDef" shader. Its library makes these materials by name;
// its swap processor draws shadow casters with the depth technique.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/ni_material.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_shader.h"

class NiGeometry;
class NiPropertyState;
class NiDynamicEffectState;
class NiSkinInstance;
class NiShaderLibrary;

// What the material reads of a geometry. The word's fields: skinning (bits
// 0-1), normals (2-3: 1 plain, 2 tangent space), specular (4), alpha test
// (5), vertex colours (6-7: 1 emissive, 2 lit), vertex-colour lighting (8),
// shading (9-10), non-replace apply (11), texture sets (12-14), parallax
// (15), base (16), normal (17), dark (18), detail (19), bump (20), decals
// (21-22), gloss (23), glow (24), texture effect (25-27: 1 parallel, 2
// perspective, 3 sphere, 5 specular cube, 4 diffuse cube).
struct QmMaterialDescriptor {
  static constexpr uint32_t kMaxLights = 8;
  // Light kind 1: point and spot lights; 2: directional lights.
  struct Light {
    uint8_t kind = 0;
    bool shadow = false;
  };
  uint32_t word = 0;
  uint32_t shaderMaps = 0;
  uint32_t projectedLights = 0;
  uint32_t projectedShadows = 0;
  uint32_t kindOneLights = 0;
  uint32_t kindTwoLights = 0;
  Light lights[kMaxLights];
  // The texture-coordinate set of each used map (by the texturing
  // property's map index), each decal and each shader map, limited to the
  // geometry's sets.
  uint8_t mapSets[8] = {};
  uint8_t decalSets[3] = {};
  uint8_t shaderMapSets[5] = {};

  uint32_t Field(int shift, int bits) const { return (word >> shift) & ((1u << bits) - 1u); }
  void SetField(int shift, int bits, uint32_t value) {
    const uint32_t mask = ((1u << bits) - 1u) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
  }
  // False when the lights are full.
  bool AddLight(uint8_t kind, bool shadow);
};

// The descriptor of a geometry; false (nothing filled) without properties.
bool FillMaterialDescriptor(const NiGeometry* geometry, bool skinned,
                            const NiPropertyState* properties, const NiDynamicEffectState* effects,
                            QmMaterialDescriptor& out);
uint32_t DescriptorToTechniqueBits(const QmMaterialDescriptor& descriptor, bool kindIsZelkoDef);

class QmZelkoMaterial : public NiMaterial {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  enum Kind : uint32_t { kPlain = 0, kZelkoDef = 1, kQm = 2, kUndecided = 3 };
  static Kind KindOfName(const char* name);

  explicit QmZelkoMaterial(const NiFixedString& name);
  ~QmZelkoMaterial() override;

  bool IsShaderCurrent(NiShader* shader, const NiGeometry* geometry, const NiSkinInstance* skin,
                       const NiPropertyState* props, const NiDynamicEffectState* effects,
                       uint32_t extraData) override;
  NiShader* GetCurrentShader(const NiGeometry* geometry, const NiSkinInstance* skin,
                             const NiPropertyState* props, const NiDynamicEffectState* effects,
                             uint32_t extraData) override;
  // Hands value to the shader of the geometry's plain technique (the plain
  // shader for a plain material) and returns its answer; 0 with no shader.
  uint32_t QueryCurrentShader(const NiGeometry* geometry, const NiSkinInstance* skin,
                              const NiPropertyState* props, const NiDynamicEffectState* effects,
                              uint32_t extraData, uint32_t value);
  // Drops the technique map and the plain shader; both are rebuilt on use.
  void UnloadShaders() override;

  // The cached (or now resolved) shader of the bits; null when neither the
  // technique, a simpler one nor the default shader exists.
  NiShader* GetShaderForBits(uint32_t bits) {
    const RecentTechnique& recent = m_akRecent[RecentSlot(bits)];
    return recent.known && recent.bits == bits ? recent.shader : FindShaderForBits(bits);
  }
  NiShader* CreateTechniqueShader(uint32_t bits);
  Kind GetKind() const { return m_eKind; }
  bool HasCaches() const { return m_pkTechniques != nullptr; }
  uint32_t GetCachedTechniqueCount() const {
    return m_pkTechniques ? uint32_t(m_pkTechniques->size()) : 0;
  }

 private:
  void MakeCaches();
  // The map's answer (resolving the bits when it has none), noted as recent.
  NiShader* FindShaderForBits(uint32_t bits);

  // The map's answers last found, by a hash of the bits: one compare before
  // the map's own search. Emptied with the map.
  struct RecentTechnique {
    uint32_t bits = 0;
    bool known = false;
    NiShader* shader = nullptr;
  };
  static constexpr uint32_t kRecentBits = 6;
  static uint32_t RecentSlot(uint32_t bits) { return (bits * 0x9E3779B1u) >> (32 - kRecentBits); }

  Kind m_eKind = kUndecided;
  std::unordered_map<uint32_t, NiShaderPtr>* m_pkTechniques = nullptr;
  RecentTechnique m_akRecent[1u << kRecentBits];
  NiShaderPtr m_spPlainShader;
};

// The registered material of that name (whatever its class), else a new
// undecided game material.
NiMaterial* CreateZelkoMaterial(const NiFixedString& name);
// The shader factory's shader of that name when it is or can be
// initialised; null otherwise.
NiShader* RetrieveUsableShader(const char* name);
// "ZelkoDef_skin" or "ZelkoDef" when usable.
NiShader* GetDefaultShader(bool skinned);

class QmZelkoMaterialLibrary : public NiMaterialLibrary {
 public:
  QmZelkoMaterialLibrary();
  ~QmZelkoMaterialLibrary() override;
  // None for a null or empty name; the library's material of that name, or
  // a new one it keeps.
  NiMaterial* GetMaterial(const NiFixedString& name) override;
  NiMaterial* CreateMaterial(const char* name);
  // The first shader library that describes any shader: its first
  // description, and the next ones after it.
  NiShaderDescriptionBase* GetFirstMaterialDesc() override;
  NiShaderDescriptionBase* GetNextMaterialDesc() override;

 private:
  NiShaderDescriptionBase* Describe();
  NiShaderLibrary* m_pkDescribed = nullptr;
  uint32_t m_uiDescIndex = 0;
};

void CreateZelkoMaterialLibrary();
void DestroyZelkoMaterialLibrary();
QmZelkoMaterialLibrary* GetZelkoMaterialLibrary();
// Every game material lets its caches go (a change of shader detail).
void FlushZelkoMaterials();

// Set only while the swap processor draws: materials choose the depth
// technique.
bool IsDepthPass();

class QmZelkoMaterialSwapProcessor : public NiMaterialSwapProcessor {
 public:
  explicit QmZelkoMaterialSwapProcessor(NiMaterial* material)
      : NiMaterialSwapProcessor(material, 0xFFFFFFFFu) {}
  // Draws every object of the list at once in the depth pass; nothing is
  // left for the click to draw.
  void PreProcessList(const NiVisibleArray* input, NiVisibleArray& output, void* data) override;
};

// The rendering code's shared names (shaders, shader constants, extra data
// and user-property words), made engine names by each application object:
// registered once, in this order, at static initialisation.
constexpr int kDeferredFixedStringCount = 37;
// The registered text of entry i, and the engine name it holds now (null
// outside an application object's life).
const char* DeferredFixedStringText(int i);
const char* DeferredFixedString(int i);
// The table entry's index, or -1 when the table is full.
int RegisterDeferredFixedString(const char** global, const char* text);
// Registers the 37 in order; static initialisation does it once.
void RegisterDeferredFixedStrings();

// Technique bits the game materials have resolved to a shader since the
// count was last cleared.
uint32_t ZelkoTechniquesResolved();
void ClearZelkoTechniquesResolved();

// Test control: the library gone, the depth flag clear.
void ResetZelkoMaterialState();
