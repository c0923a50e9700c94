/*
 * Translates shader constant names to numeric ids and back, and gives type and size codes for
 * those ids. CreateTables fills two global tables, one of predefined constants and one of values
 * taken from lights and other effects; until it runs, and again after ReleaseTables, lookups in
 * them fail. A predefined name first loses its optional register suffix in ParseMappingName, then
 * its id goes with the register count to GetPredefinedMappingType. GetDynamicEffect picks the
 * effect that an object type and index refer to.
 */
#include "engine/core/ni_shader_constant_names.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"

namespace {

struct Record {
  uint32_t id;
  const char* name;
};

// Aliases share an id, and the order between them matters: FindById returns the first match, so id
// 1 reads back as "Proj" although "Projection" also leads to it.
std::vector<Record> PredefinedSource() {
  std::vector<Record> r = {
      {0, "Invalid"},
      {1, "Proj"},
      {1, "Projection"},
      {2, "InvProj"},
      {2, "InvProjection"},
      {3, "View"},
      {4, "InvView"},
      {5, "World"},
      {6, "InvWorld"},
      {7, "WorldView"},
      {8, "InvWorldView"},
      {9, "ViewProj"},
      {9, "ViewProjection"},
      {10, "InvViewProj"},
      {10, "InvViewProjection"},
      {11, "WorldViewProj"},
      {11, "WorldViewProjection"},
      {12, "InvWorldViewProj"},
      {12, "InvWorldViewProjection"},
      {13, "ProjTranspose"},
      {13, "ProjectionTranspose"},
      {14, "InvProjTranspose"},
      {14, "InvProjectionTranspose"},
      {15, "ViewTranspose"},
      {16, "InvViewTranspose"},
      {17, "WorldTranspose"},
      {18, "InvWorldTranspose"},
      {19, "WorldViewTranspose"},
      {20, "InvWorldViewTranspose"},
      {21, "ViewProjTranspose"},
      {21, "ViewProjectionTranspose"},
      {22, "InvViewProjTranspose"},
      {22, "InvViewProjectionTranspose"},
      {23, "WorldViewProjTranspose"},
      {23, "WorldViewProjectionTranspose"},
      {24, "InvWorldViewProjTranspose"},
      {24, "InvWorldViewProjectionTranspose"},
      {25, "SkinWorldView"},
      {26, "InvSkinWorldView"},
      {27, "SkinWorldViewTranspose"},
      {28, "InvSkinWorldViewTranspose"},
      {29, "SkinWorldViewProj"},
      {29, "SkinWorldViewProjection"},
      {30, "InvSkinWorldViewProj"},
      {30, "InvSkinWorldViewProjection"},
      {31, "SkinWorldViewProjTranspose"},
      {31, "SkinWorldViewProjectionTranspose"},
      {32, "InvSkinWorldViewProjTranspose"},
      {32, "InvSkinWorldViewProjectionTranspose"},
      {33, "BoneMatrix3"},
      {34, "BoneMatrix4"},
      {35, "SkinBoneMatrix3"},
      {36, "SkinBoneMatrix4"},
  };
  // Four texture-transform names per map, the maps in id order.
  static const char* const kTexNames[][4] = {
      {"TexTransformBase", "InvTexTransformBase", "TexTransformBaseTranspose",
       "InvTexTransformBaseTranspose"},
      {"TexTransformDark", "InvTexTransformDark", "TexTransformDarkTranspose",
       "InvTexTransformDarkTranspose"},
      {"TexTransformDetail", "InvTexTransformDetail", "TexTransformDetailTranspose",
       "InvTexTransformDetailTranspose"},
      {"TexTransformGloss", "InvTexTransformGloss", "TexTransformGlossTranspose",
       "InvTexTransformGlossTranspose"},
      {"TexTransformGlow", "InvTexTransformGlow", "TexTransformGlowTranspose",
       "InvTexTransformGlowTranspose"},
      {"TexTransformBump", "InvTexTransformBump", "TexTransformBumpTranspose",
       "InvTexTransformBumpTranspose"},
      {"TexTransformDecal", "InvTexTransformDecal", "TexTransformDecalTranspose",
       "InvTexTransformDecalTranspose"},
      {"TexTransformShader", "InvTexTransformShader", "TexTransformShaderTranspose",
       "InvTexTransformShaderTranspose"},
      {"TexTransformNormal", "InvTexTransformNormal", "TexTransformNormalTranspose",
       "InvTexTransformNormalTranspose"},
      {"TexTransformParallax", "InvTexTransformParallax", "TexTransformParallaxTranspose",
       "InvTexTransformParallaxTranspose"},
  };
  // The first eight maps take ids 37 to 68, four each: "InvTexTransformDetail" is map 2, form 1,
  // so 37 + 8 + 1 = 46. The last two rows have ids 88 to 95 and are added after the middle block.
  for (uint32_t m = 0; m < 8; ++m)
    for (uint32_t k = 0; k < 4; ++k) r.push_back({37 + 4 * m + k, kTexNames[m][k]});
  const std::vector<Record> middle = {
      {69, "LightPosWS"},       {70, "LightDirWS"},       {71, "LightPosOS"},
      {72, "LightDirOS"},       {73, "MaterialDiffuse"},  {73, "Diffuse"},
      {74, "MaterialAmbient"},  {74, "Ambient"},          {75, "MaterialSpecular"},
      {75, "Specular"},         {76, "MaterialEmissive"}, {77, "MaterialPower"},
      {77, "SpecularPower"},    {78, "EyePos"},           {79, "EyeDir"},
      {80, "TaylorSin"},        {81, "TaylorCos"},        {82, "time"},
      {83, "sin_time"},         {84, "cos_time"},         {85, "tan_time"},
      {86, "time_sin_cos_tan"}, {87, "AmbientLight"},
  };
  r.insert(r.end(), middle.begin(), middle.end());
  // The parallax records stand before the normal-map ones.
  for (uint32_t k = 0; k < 4; ++k) r.push_back({92 + k, kTexNames[9][k]});
  for (uint32_t k = 0; k < 4; ++k) r.push_back({88 + k, kTexNames[8][k]});
  const std::vector<Record> tail = {
      {96, "SkinWorld"},          {97, "InvSkinWorld"},
      {98, "SkinWorldTranspose"}, {99, "InvSkinWorldTranspose"},
      {100, "FogDensity"},        {101, "FogNearFar"},
      {102, "FogColor"},          {103, "BumpMatrix"},
      {104, "BumpLumaAndScale"},  {105, "ParallaxOffset"},
      {106, "TexSizeBase"},       {107, "TexSizeDark"},
      {108, "TexSizeDetail"},     {109, "TexSizeGloss"},
      {110, "TexSizeGlow"},       {111, "TexSizeBump"},
      {112, "TexSizeNormal"},     {113, "TexSizeParallax"},
      {114, "TexSizeDecal"},      {115, "TexSizeShader"},
      {116, "AlphaTestFunction"}, {117, "AlphaTestRef"},
  };
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

// The position in this array is the id, as CreateTables numbers the entries by index. A name
// inserted or moved would shift the ids that the range tests and size cases below rely on.
const char* const kObjectMappingNames[NiShaderConstantNames::kObjectMappingCount] = {
    "Invalid",
    "Dimmer",
    "UndimmedAmbient",
    "UndimmedDiffuse",
    "UndimmedSpecular",
    "Ambient",
    "Diffuse",
    "Specular",
    "WorldPosition",
    "ModelPosition",
    "WorldDirection",
    "ModelDirection",
    "WorldTransform",
    "ModelTransform",
    "SpotAttenuation",
    "Attenuation",
    "WorldProjectionMatrix",
    "ModelProjectionMatrix",
    "WorldProjectionTranslation",
    "ModelProjectionTranslation",
    "WorldClippingPlane",
    "ModelClippingPlane",
    "TexCoordGen",
    "WorldProjectionTransform",
    "ModelProjectionTransform",
    "WorldToShadowMapMatrix",
    "ShadowMap",
    "TexSizeShadow",
    "ShadowBias",
    "ShadowVSMPowerEpsilon"};

struct Entry {
  uint32_t id;
  NiFixedString name;
};
std::vector<Entry> g_predefined;
std::vector<Entry> g_objects;

// Matches without regard to case, so "world" finds "World". `id` is written only on a match.
bool FindByName(const std::vector<Entry>& table, const char* name, uint32_t& id) {
  if (!name) return false;
  for (const Entry& e : table)
    if (strcasecmp(e.name, name) == 0) {
      id = e.id;
      return true;
    }
  return false;
}

bool FindById(const std::vector<Entry>& table, uint32_t id, NiFixedString& name) {
  for (const Entry& e : table)
    if (e.id == id) {
      name = e.name;
      return true;
    }
  return false;
}

}  // namespace

// This and the Add functions after it ignore their arguments and store nothing; each answers
// ENTRY_REFUSED.
uint32_t NiShaderConstantMap::AddEntry(const char*, uint32_t, uint32_t, uint32_t, uint32_t,
                                       const char*, uint32_t, uint32_t, const void*, bool) {
  return ENTRY_REFUSED;
}

uint32_t NiShaderConstantMap::AddPredefinedEntry(const char*, uint32_t, uint32_t, const char*) {
  return ENTRY_REFUSED;
}

uint32_t NiShaderConstantMap::AddAttributeEntry(const char*, uint32_t, uint32_t, uint32_t, uint32_t,
                                                const char*, uint32_t, uint32_t, const void*,
                                                bool) {
  return ENTRY_REFUSED;
}

uint32_t NiShaderConstantMap::AddConstantEntry(const char*, uint32_t, uint32_t, uint32_t, uint32_t,
                                               const char*, uint32_t, uint32_t, const void*, bool) {
  return ENTRY_REFUSED;
}

uint32_t NiShaderConstantMap::AddGlobalEntry(const char*, uint32_t, uint32_t, uint32_t, uint32_t,
                                             const char*, uint32_t, uint32_t, const void*, bool) {
  return ENTRY_REFUSED;
}

uint32_t NiShaderConstantMap::AddOperatorEntry(const char*, uint32_t, uint32_t, uint32_t, uint32_t,
                                               const char*) {
  return ENTRY_REFUSED;
}

uint32_t NiShaderConstantMap::AddObjectEntry(const char*, uint32_t, const char*, uint32_t,
                                             uint32_t) {
  return ENTRY_REFUSED;
}

// The register count matters only for ids that pass all the range tests: 1 to 24, 37 to 68 and 88
// to 95. For those, 3 registers give 8 and any other count gives 9, so id 5 gives 8 for "World_3"
// and 9 for plain "World". Id 29 gives 9 even with 3 registers. Ids outside 1 to 117 give 0.
uint32_t NiShaderConstantMap::GetPredefinedMappingType(uint32_t id, uint32_t registerCount) {
  if (id < 1 || id > 117) return 0;
  if ((id >= 25 && id <= 32) || id == 34 || id == 36 || (id >= 96 && id <= 99)) return 9;
  if (id == 33 || id == 35) return 8;
  if ((id >= 69 && id <= 87) || (id >= 100 && id <= 103)) return 7;
  if (id == 104 || (id >= 106 && id <= 115)) return 5;
  if (id == 105 || id == 117) return 4;
  if (id == 116) return 6;
  return registerCount == 3 ? 8 : 9;
}

namespace NiShaderConstantNames {

// Clearing first keeps a second call from adding every entry twice.
void CreateTables() {
  g_predefined.clear();
  for (const Record& r : PredefinedSource()) g_predefined.push_back({r.id, r.name});
  g_objects.clear();
  for (uint32_t i = 0; i < kObjectMappingCount; ++i)
    g_objects.push_back({i, kObjectMappingNames[i]});
}

uint32_t GetPredefinedRecordCount() { return uint32_t(g_predefined.size()); }

// Drops the name strings when called instead of at static destruction; shrink_to_fit then asks for
// the storage back as well, which clear alone would keep.
void ReleaseTables() {
  g_predefined.clear();
  g_predefined.shrink_to_fit();
  g_objects.clear();
  g_objects.shrink_to_fit();
}

bool ParseMappingName(const char* name, char* buffer, uint32_t bufferSize,
                      uint32_t& registerCount) {
  if (!name || !buffer || bufferSize < kParseBufferMinimum) return false;
  std::snprintf(buffer, bufferSize, "%s", name);
  char* underscore = std::strchr(buffer, '_');
  // Only the first underscore counts, and only when a single digit after it ends the name:
  // "WorldView_3" becomes "WorldView" with 3, while "sin_time" and "World_12" stay whole. Without
  // a suffix registerCount keeps the caller's value, so callers set it beforehand. Testing the
  // digit first also keeps underscore[2] from being read when the name ends in an underscore.
  if (underscore && std::isdigit(static_cast<unsigned char>(underscore[1])) &&
      underscore[2] == '\0') {
    registerCount = uint32_t(underscore[1] - '0');
    *underscore = '\0';
  }
  return true;
}

bool LookUpPredefinedMapping(const char* name, uint32_t& id, uint32_t& registerCount) {
  char base[kParseBufferMinimum];
  if (!ParseMappingName(name, base, sizeof base, registerCount)) return false;
  return FindByName(g_predefined, base, id);
}

uint32_t GetPredefinedMappingTypeByName(const char* name) {
  // Starting `registers` at 0 gives names without a suffix type 9 wherever the count decides.
  // "Invalid" is found with id 0 and answered like an unknown name.
  uint32_t id = 0, registers = 0;
  if (!LookUpPredefinedMapping(name, id, registers) || id == 0) return 0;
  return NiShaderConstantMap::GetPredefinedMappingType(id, registers);
}

bool LookUpObjectMapping(const char* name, uint32_t& id) { return FindByName(g_objects, name, id); }

bool GetPredefinedMappingName(uint32_t id, NiFixedString& name) {
  return FindById(g_predefined, id, name);
}

bool GetObjectMappingName(uint32_t id, NiFixedString& name) {
  return FindById(g_objects, id, name);
}

// Types 5 to 7 have no name here although GetDynamicEffect and IsObjectMappingValidForType accept
// them, so callers must expect null.
const char* GetObjectTypeName(uint32_t objectType) {
  switch (objectType) {
    case 1:
      return "GeneralLight";
    case 2:
      return "PointLight";
    case 3:
      return "DirectionalLight";
    case 4:
      return "SpotLight";
    case 8:
      return "EnvironmentMap";
    case 9:
      return "ProjectedShadowMap";
    case 10:
      return "ProjectedLightMap";
    case 11:
      return "FogMap";
    default:
      return nullptr;
  }
}

// Ids 8, 9, 12 and 13 fit types 1 to 11, ids 16 to 24 fit types 8 to 11, and the rest fit types 1
// to 7, except 26, which fits none. So "Dimmer" (1) is valid for type 3 but not for 8, and
// "TexCoordGen" (22) the other way round.
bool IsObjectMappingValidForType(uint32_t id, uint32_t type) {
  if (id < 1 || id > 29) return false;
  if (id == 8 || id == 9 || id == 12 || id == 13) return type >= 1 && type <= 11;
  if (id >= 16 && id <= 24) return type >= 8 && type <= 11;
  if (id == 26) return false;
  return type >= 1 && type <= 7;
}

ObjectMappingSize GetObjectMappingSize(uint32_t id) {
  switch (id) {
    case 1:
    case 22:
      return {1, 1, 4};
    case 12:
    case 13:
    case 23:
    case 24:
    case 25:
      return {16, 4, 9};
    case 16:
    case 17:
      return {12, 3, 13};
    case 27:
    case 29:
      return {4, 1, 5};
    case 28:
      return {4, 1, 4};
    case 0:
    case 26:
      return {4, 1, 0};
    default:
      // Table ids without a case of their own share {4, 1, 7}; ids past the end of the table give
      // zeros.
      return id < kObjectMappingCount ? ObjectMappingSize{4, 1, 7} : ObjectMappingSize{0, 0, 0};
  }
}

NiDynamicEffect* GetDynamicEffect(const NiDynamicEffectState* state, uint32_t type,
                                  uint32_t index) {
  if (!state || type < 1 || type > 11) return nullptr;
  auto nth = [index](const NiDynamicEffectState::EffectList& list,
                     auto matches) -> NiDynamicEffect* {
    uint32_t n = 0;
    // Switched-off and non-matching effects are not counted, because n++ runs only when the tests
    // before it pass. With index 1, three effects of the right type that are on, off and on yield
    // the third.
    for (NiDynamicEffect* e : list)
      if (e && e->GetSwitch() && matches(e->GetEffectType()) && n++ == index) return e;
    return nullptr;
  };
  const auto& lights = state->GetLights();
  // Type 1 takes any light whose effect type is at least 1. Types 2 to 4 want an exact match and
  // then fall back to effect types 5 to 7 in the same order (2 to 5, 3 to 6, 4 to 7), with the
  // count started afresh. For type 1 the fallback finds nothing new, as effect type 4 already
  // passes the first test.
  if (type <= 4) {
    if (NiDynamicEffect* e =
            nth(lights, [type](uint8_t t) { return type == 1 ? t >= 1 : t == type; }))
      return e;
    return nth(lights, [type](uint8_t t) { return t == type + 3; });
  }
  if (type <= 7) return nth(lights, [type](uint8_t t) { return t == type; });
  // The environment and fog maps are single effects, so `index` plays no part for types 8 and 11;
  // one that is switched off counts as absent.
  auto on = [](NiDynamicEffect* e) { return e && e->GetSwitch() ? e : nullptr; };
  if (type == 8) return on(state->GetEnvironmentMap());
  if (type == 11) return on(state->GetFogMap());
  auto any = [](uint8_t) { return true; };
  return nth(type == 9 ? state->GetProjShadows() : state->GetProjLights(), any);
}

}  // namespace NiShaderConstantNames
