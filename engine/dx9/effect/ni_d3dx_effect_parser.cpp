/*
 * Turns the parameters and techniques of a loaded effect into plain description records that the
 * rest of the engine can read. A parameter is tried as a texture, then as a property of a light or
 * texture effect, then as an engine-defined value, and last as a plain value with user-interface
 * hints; the first that fits wins. Records and their text live in process-wide storage that later
 * parsing reuses, so a caller must take what it needs before parsing the next item. Automatic
 * numbering also runs on between calls until the counters are reset. The object property table has
 * to exist before object parameters can be recognised.
 */
#include "engine/dx9/effect/ni_d3dx_effect_parser.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/core/ni_file.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_shader_constant_names.h"
#include "engine/core/ni_shader_factory.h"

using plat::fx::Class;
using plat::fx::Effect;
using plat::fx::Handle;
using plat::fx::ParameterDesc;
using plat::fx::Type;

namespace {

// The records the parser hands out, reused call after call.
NiD3DXEffectParameterMatrixDesc g_kMatrix;
NiD3DXEffectParameterVectorDesc g_kVector;
NiD3DXEffectParameterFloatDesc g_kFloat;
NiD3DXEffectParameterBooleanDesc g_kBool;
NiD3DXEffectParameterIntegerDesc g_kInt;
NiD3DXEffectParameterTextureDesc g_kTexture;
NiD3DXEffectParameterPredefinedDesc g_kPredefined;
NiD3DXEffectParameterObjectDesc g_kObject;
NiD3DXEffectParameterArrayDesc g_kArray;
NiD3DXEffectTechniqueDesc g_kTechnique;
// Text the records point at, kept until the next record is made.
std::deque<std::string> g_kText;

// Next automatic index for a texture that falls back to the "shader" map. It keeps counting across
// parameters, which is what gives each such texture its own index.
uint32_t g_uiShaderMapCount = 0;
// Next automatic index per object type, subscripted by the number GetObjectType returns. Entry 0
// stays unused because 0 means an unknown type.
uint32_t g_auiObjectCounts[12] = {};

struct Property {
  uint32_t id;
  NiFixedString name;
};
// Null until CreateObjectPropertyTable runs. While it is null each property lookup fails, so
// ParseObject returns null and the parameter is tried as something else.
std::vector<Property>* g_pkProperties = nullptr;

// Copies the text and returns a pointer that stays good until g_kText is cleared. The container
// must be a deque: adding at its end leaves existing strings where they are, while a growing
// vector would move them and break pointers already stored in a record.
const char* Keep(const std::string& s) {
  g_kText.push_back(s);
  return g_kText.back().c_str();
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Returns the first annotation whose name matches, ignoring case, or 0. The walk ends at the first
// null handle; an annotation whose description can't be read is passed over.
Handle FindAnnotation(Effect* effect, Handle owner, const char* name) {
  ParameterDesc d;
  for (uint32_t i = 0;; ++i) {
    const Handle a = effect->GetAnnotation(owner, i);
    if (!a) return 0;
    if (effect->GetParameterDesc(a, &d) && Same(d.name, name)) return a;
  }
}

// When the annotation is missing, out is left alone, so the caller's preset value serves as the
// default. The float and bool versions below work the same way.
bool AnnotationInt(Effect* effect, Handle owner, const char* name, int32_t& out) {
  const Handle a = FindAnnotation(effect, owner, name);
  return a && effect->GetInt(a, &out);
}

bool AnnotationFloat(Effect* effect, Handle owner, const char* name, float& out) {
  const Handle a = FindAnnotation(effect, owner, name);
  return a && effect->GetFloat(a, &out);
}

bool AnnotationBool(Effect* effect, Handle owner, const char* name, bool& out) {
  const Handle a = FindAnnotation(effect, owner, name);
  return a && effect->GetBool(a, &out);
}

// Relies on the texture types standing next to each other in the enum, with kTexture first and
// kTextureCube last.
bool IsTextureType(Type t) { return t >= Type::kTexture && t <= Type::kTextureCube; }

// The user-interface hints every value kind reads.
void CommonHints(Effect* effect, Handle p, const char*& desc, bool& hidden) {
  // Later names override earlier ones: "uihelp" beats "description", which beats "desc", whatever
  // their order in the effect file.
  for (const char* name : {"desc", "description", "uihelp"})
    if (const char* s = NiD3DXEffectParser::GetAnnotationString(effect, p, name)) desc = s;
  // Read before "uiwidget", so a widget of "none" hides the parameter even if "hidden" is given as
  // false.
  AnnotationBool(effect, p, "hidden", hidden);
  if (const char* w = NiD3DXEffectParser::GetAnnotationString(effect, p, "uiwidget"))
    if (strcasecmp(w, "none") == 0) hidden = true;
}

// One positive hint is enough. A "color" annotation set to false does not cancel a colour widget
// or type.
bool ColourHint(Effect* effect, Handle p) {
  bool colour = false;
  for (const char* name : {"uiwidget", "uitype"})
    if (const char* s = NiD3DXEffectParser::GetAnnotationString(effect, p, name))
      if (strcasecmp(s, "color") == 0 || strcasecmp(s, "colorswatch") == 0) colour = true;
  bool flag = false;
  if (AnnotationBool(effect, p, "color", flag) && flag) colour = true;
  return colour;
}

// Walks the annotations once, collecting whatever is present, and only then decides where the
// texture comes from, since annotations may come in any order. If two annotations set the same
// field, the later one in the effect file wins.
NiD3DXEffectParameterDesc* ParseTexture(Effect* effect, Handle p, const ParameterDesc& pd) {
  g_kTexture = NiD3DXEffectParameterTextureDesc();
  NiD3DXEffectParameterTextureDesc& d = g_kTexture;
  d.m_eParamType = NiD3DXEffectParameterDesc::PT_TEXTURE;
  d.m_pcName = Keep(pd.name);
  // Stays 1 unless a text "type" annotation is found, which gives 2 for "volume", 3 for "cube" and
  // 0 for other text.
  d.m_uiTextureType = 1;
  const char* objectName = nullptr;
  bool indexGiven = false;
  ParameterDesc ad;
  std::string text;
  for (uint32_t i = 0;; ++i) {
    const Handle a = effect->GetAnnotation(p, i);
    if (!a || !effect->GetParameterDesc(a, &ad)) break;
    const std::string& n = ad.name;
    // Tried on each annotation up front; the text cases below store nothing when it fails, so the
    // field keeps its default.
    const bool isText = effect->GetString(a, &text);
    int32_t v = 0;
    if (Same(n, "desc") || Same(n, "description") || Same(n, "uihelp")) {
      if (isText) d.m_pcDesc = Keep(text);
    } else if (Same(n, "hidden")) {
      effect->GetBool(a, &d.m_bHidden);
    } else if (Same(n, "uiwidget")) {
      if (isText && Same(text, "none")) d.m_bHidden = true;
    } else if (Same(n, "name")) {
      if (isText) d.m_pcFileName = Keep(text);
    } else if (Same(n, "function")) {
      if (isText) d.m_pcFunctionName = Keep(text);
    } else if (Same(n, "target")) {
      if (isText) d.m_pcTarget = Keep(text);
    } else if (Same(n, "width")) {
      if (effect->GetInt(a, &v)) d.m_iWidth = v;
    } else if (Same(n, "height")) {
      if (effect->GetInt(a, &v)) d.m_iHeight = v;
    } else if (Same(n, "depth")) {
      if (effect->GetInt(a, &v)) d.m_iDepth = v;
    } else if (Same(n, "type")) {
      if (isText) d.m_uiTextureType = Same(text, "volume") ? 2 : Same(text, "cube") ? 3 : 0;
    } else if (Same(n, "NTM")) {
      if (isText) d.m_pcMapName = Keep(text);
    } else if (Same(n, "NTMIndex")) {
      if (effect->GetInt(a, &v)) d.m_iMapIndex = v;
    } else if (Same(n, "Object")) {
      if (isText) objectName = Keep(text);
    } else if (Same(n, "ObjectIndex")) {
      if (effect->GetInt(a, &v)) {
        d.m_uiObjectIndex = uint32_t(v);
        // Remembered separately because an explicit index of 0 can't be told from an unset one by
        // value, and GetObjectType must not replace it with a running number.
        indexGiven = true;
      }
    }
  }
  // Resolved after the walk because "ObjectIndex" may follow "Object". Naming an object discards
  // any "NTM" map name, even when the object name is unknown and the type comes back as 0.
  if (objectName) {
    d.m_uiObjectType = NiD3DXEffectParser::GetObjectType(objectName, d.m_uiObjectIndex, indexGiven);
    d.m_pcMapName = nullptr;
  }
  // A file that can't be opened counts as not given, which lets the texture fall through to the
  // map choice below.
  if (d.m_pcFileName && !NiFile::CanOpen(d.m_pcFileName, NiFile::READ_ONLY))
    d.m_pcFileName = nullptr;
  // Without a file, function or object the texture is taken from one of the geometry's maps,
  // "shader" by default. Only that exact spelling with the index still at -1 draws a number: three
  // bare textures after a reset get 0, 1 and 2. An explicit "NTMIndex" leaves the counter where it
  // is.
  if (!d.m_pcFileName && !d.m_pcFunctionName && d.m_uiObjectType == 0) {
    if (!d.m_pcMapName) d.m_pcMapName = "shader";
    if (std::strcmp(d.m_pcMapName, "shader") == 0 && d.m_iMapIndex == -1)
      d.m_iMapIndex = int32_t(g_uiShaderMapCount++);
  }
  if (!effect->GetTexture(p, &d.m_uiInitTexture)) d.m_uiInitTexture = 0;
  return &d;
}

// Null means the parameter does not describe an object property, and ParseParameter goes on to try
// other readings. The property name comes from "ObjectProperty" or, failing that, from the
// semantic; the record's own name is left for ParseParameter to fill in.
NiD3DXEffectParameterDesc* ParseObject(Effect* effect, Handle p, const ParameterDesc& pd,
                                       const std::string& semantic) {
  const char* typeName = NiD3DXEffectParser::GetAnnotationString(effect, p, "Object");
  if (!typeName) return nullptr;
  const char* propertyName = NiD3DXEffectParser::GetAnnotationString(effect, p, "ObjectProperty");
  if (!propertyName) propertyName = semantic.empty() ? nullptr : semantic.c_str();
  if (!propertyName) return nullptr;
  uint32_t index = 0;
  int32_t given = 0;
  const bool indexGiven = AnnotationInt(effect, p, "ObjectIndex", given);
  if (indexGiven) index = uint32_t(given);
  const uint32_t type = NiD3DXEffectParser::GetObjectType(typeName, index, indexGiven);
  if (type == 0) return nullptr;
  uint32_t property = 0;
  if (!NiD3DXEffectParser::GetObjectProperty(propertyName, property)) return nullptr;
  // Checks the base property, before an annotation below can switch it to a variant id.
  if (!NiD3DXEffectParser::IsObjectPropertyCompatible(property, type)) {
    NiShaderFactory::ReportError(
        1, false,
        "NiD3DXEffectParser Error: Semantic specified for incompatible object type on \"%s\" "
        "parameter\n",
        pd.name.c_str());
    return nullptr;
  }
  struct Variant {
    uint32_t property;
    const char* annotation;
    const char* value;
    uint32_t variant;
  };
  // Each row reads: base property, annotation to look for, value it must have, id to use instead.
  // A parameter with the property "World" starts as 12 and becomes 13 when its "Space" annotation
  // says "Model".
  static const Variant kVariants[] = {{5, "Usage", "Undimmed", 2},     {6, "Usage", "Undimmed", 3},
                                      {7, "Usage", "Undimmed", 4},     {8, "Space", "Model", 9},
                                      {10, "Space", "Model", 11},      {12, "Space", "Model", 13},
                                      {15, "Attenuation", "Spot", 14}, {16, "Space", "Model", 17},
                                      {18, "Space", "Model", 19},      {20, "Space", "Model", 21}};
  // At most one row can take effect, because no variant id appears as a base id in the table. A
  // new row must keep that true, or a replaced id could be replaced again further down.
  for (const Variant& v : kVariants)
    if (v.property == property)
      if (const char* s = NiD3DXEffectParser::GetAnnotationString(effect, p, v.annotation))
        if (strcasecmp(s, v.value) == 0) property = v.variant;
  g_kObject = NiD3DXEffectParameterObjectDesc();
  g_kObject.m_eParamType = NiD3DXEffectParameterDesc::PT_OBJECT;
  g_kObject.m_uiObjectProperty = property;
  g_kObject.m_uiObjectType = type;
  g_kObject.m_uiObjectIndex = index;
  return &g_kObject;
}

}  // namespace

// Call this before parsing a set of parameters whose automatic indices should start at 0; parsing
// itself never resets them.
void NiD3DXEffectParser::ResetCounters() {
  g_uiShaderMapCount = 0;
  for (uint32_t& c : g_auiObjectCounts) c = 0;
}

void NiD3DXEffectParser::CreateObjectPropertyTable() {
  // A repeated call keeps the existing table instead of leaking it.
  if (g_pkProperties) return;
  g_pkProperties = new std::vector<Property>;
  // Names accepted for a property, with their ids. Ids such as 9 and 13 are absent because
  // ParseObject reaches them through its variant table; 14 can be reached both ways, by
  // "SpotAttenuation" here or as a variant of 15.
  static const std::pair<uint32_t, const char*> kNames[18] = {{1, "Dimmer"},
                                                              {5, "Ambient"},
                                                              {6, "Diffuse"},
                                                              {7, "Specular"},
                                                              {8, "Position"},
                                                              {10, "Direction"},
                                                              {12, "World"},
                                                              {15, "Attenuation"},
                                                              {14, "SpotAttenuation"},
                                                              {16, "Projection"},
                                                              {18, "ProjectionTranslation"},
                                                              {20, "ClippingPlane"},
                                                              {22, "TexCoordGen"},
                                                              {25, "WorldToShadowMapMatrix"},
                                                              {26, "ShadowMap"},
                                                              {27, "TexSizeShadow"},
                                                              {28, "ShadowBias"},
                                                              {29, "ShadowVSMPowerEpsilon"}};
  for (const auto& [id, name] : kNames) g_pkProperties->push_back({id, NiFixedString(name)});
}

void NiD3DXEffectParser::DestroyObjectPropertyTable() {
  delete g_pkProperties;
  // Clearing the pointer makes later lookups fail cleanly and allows the table to be created
  // again.
  g_pkProperties = nullptr;
}

// Ignores case. The output is written only on a match, so callers must test the result before
// using it.
bool NiD3DXEffectParser::GetObjectProperty(const char* name, uint32_t& property) {
  if (!name || !g_pkProperties) return false;
  for (const Property& p : *g_pkProperties)
    if (strcasecmp(p.name.c_str(), name) == 0) {
      property = p.id;
      return true;
    }
  return false;
}

bool NiD3DXEffectParser::IsObjectPropertyCompatible(uint32_t property, uint32_t type) {
  return NiShaderConstantNames::IsObjectMappingValidForType(property, type);
}

// Returns the name's position in the table, or 0 when it is null or unknown. As a side effect it
// may replace index with the next running number for that type.
uint32_t NiD3DXEffectParser::GetObjectType(const char* name, uint32_t& index, bool indexGiven) {
  // The order is the numbering: these positions are returned as type ids, subscript
  // g_auiObjectCounts and are tested as literals below. Slot 0 is null, so the search has to start
  // at 1.
  static const char* const kNames[12] = {nullptr,
                                         "GeneralLight",
                                         "PointLight",
                                         "DirectionalLight",
                                         "SpotLight",
                                         "ShadowPointLight",
                                         "ShadowDirectionalLight",
                                         "ShadowSpotLight",
                                         "EnvironmentMap",
                                         "ProjectedShadowMap",
                                         "ProjectedLightMap",
                                         "FogMap"};
  if (!name) return 0;
  for (uint32_t t = 1; t < 12; ++t)
    if (strcasecmp(kNames[t], name) == 0) {
      // "EnvironmentMap" (8) and "FogMap" (11) are not numbered; their index stays as the caller
      // set it.
      const bool counted = t != 8 && t != 11;
      // The count is kept per type: after a reset, two "PointLight" uses without an index get 0
      // and 1, and a following "SpotLight" starts again at 0.
      if (!indexGiven && counted) index = g_auiObjectCounts[t]++;
      return t;
    }
  return 0;
}

const char* NiD3DXEffectParser::GetAnnotationString(Effect* effect, Handle parameter,
                                                    const char* name) {
  const Handle a = FindAnnotation(effect, parameter, name);
  std::string text;
  if (!a || !effect->GetString(a, &text)) return nullptr;
  // The local string dies on return, so the caller gets a kept copy. It lasts until the next
  // ParseParameter or ParseTechnique call.
  return Keep(text);
}

// Looks the semantic up as written first. If that fails, it strips the various spellings of
// inverse and transpose and rebuilds the name in the one form "Inv" + base + "Transpose" for a
// second lookup. Null means no engine value matches.
NiD3DXEffectParameterPredefinedDesc* NiD3DXEffectParser::GetPredefinedMapping(const char* semantic,
                                                                              uint32_t elements) {
  if (!semantic || !*semantic) return nullptr;
  uint32_t id = 0, count = 4;
  bool found = NiShaderConstantNames::LookUpPredefinedMapping(semantic, id, count);
  if (!found) {
    std::string s(semantic);
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    auto ends = [&s](const char* tail, size_t minimum) {
      const size_t n = std::strlen(tail);
      // The minimum is one more than the length of the tail, so stripping always leaves at least
      // one character of the base name.
      return s.size() >= minimum && s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
    };
    bool inverse = false, transpose = false;
    // The combined ending is handled first: "WorldViewIT" is lowered to "worldviewit", cut to
    // "worldview" and looked up as "InvworldviewTranspose".
    if (ends("it", 3)) {
      inverse = transpose = true;
      s.resize(s.size() - 2);
    } else if (ends("transpose", 10)) {
      transpose = true;
      s.resize(s.size() - 9);
    } else if (ends("trans", 6)) {
      transpose = true;
      s.resize(s.size() - 5);
    }
    // The transpose ending is gone by now, which exposes an inverse ending before it:
    // "WorldInverseTranspose" has become "worldinverse", loses "inverse" here and is looked up as
    // "InvworldTranspose".
    if (s.size() >= 4 && s.compare(0, 3, "inv") == 0) {
      inverse = true;
      s.erase(0, 3);
    } else if (ends("i", 2)) {
      inverse = true;
      s.resize(s.size() - 1);
    } else if (ends("inverse", 8)) {
      inverse = true;
      s.resize(s.size() - 7);
    }
    const std::string name = (inverse ? "Inv" : "") + s + (transpose ? "Transpose" : "");
    count = 4;
    found = NiShaderConstantNames::LookUpPredefinedMapping(name.c_str(), id, count);
  }
  if (!found || id == 0) return nullptr;
  g_kPredefined = NiD3DXEffectParameterPredefinedDesc();
  g_kPredefined.m_eParamType = NiD3DXEffectParameterDesc::PT_PREDEFINED;
  // Keeps the semantic as the effect spelled it, not the rebuilt name. The copy is needed because
  // ParseParameter passes in text from a local string.
  g_kPredefined.m_pcPredefined = Keep(semantic);
  g_kPredefined.m_uiMapping = id;
  // Only mappings 33 to 36 take their length from the effect's declaration; the others count as
  // one value.
  g_kPredefined.m_uiArrayCount = (id >= 33 && id <= 36) ? elements : 1;
  return &g_kPredefined;
}

// Closes the gaps in data read as four floats per element. With 2 elements of 3 columns,
// from[0..2] goes to to[0..2] and from[4..6] to to[3..5]; from[3] and from[7] are dropped.
void NiD3DXEffectParser::Repack(const float* from, float* to, uint32_t elements, uint32_t columns) {
  for (uint32_t e = 0; e < elements; ++e)
    for (uint32_t c = 0; c < columns; ++c) to[e * columns + c] = from[e * 4 + c];
}

// Returns a shared record, or null when the parameter is missing, unreadable or of a kind not
// handled here. Records of the same kind overwrite each other from call to call.
NiD3DXEffectParameterDesc* NiD3DXEffectParser::ParseParameter(Effect* effect, uint32_t index) {
  // Frees the text of the previous record, even when this call then returns null.
  g_kText.clear();
  if (!effect) return nullptr;
  const Handle p = effect->GetParameter(index);
  ParameterDesc pd;
  if (!p || !effect->GetParameterDesc(p, &pd)) return nullptr;
  if (IsTextureType(pd.type)) return ParseTexture(effect, p, pd);
  if (pd.type != Type::kBool && pd.type != Type::kInt && pd.type != Type::kFloat) return nullptr;
  if (pd.semantic == "StandardsGlobal") return nullptr;

  std::string semantic = pd.semantic;
  bool attribute = false, global = false;
  // A "VarType" annotation takes precedence over the semantic and ignores case, while the semantic
  // must be exactly "ATTRIBUTE" or "GLOBAL". With "PREDEFINED", the "DefinedMapping" text stands
  // in for the semantic in the lookups below.
  if (const char* varType = GetAnnotationString(effect, p, "VarType")) {
    attribute = strcasecmp(varType, "ATTRIBUTE") == 0;
    global = strcasecmp(varType, "GLOBAL") == 0;
    if (strcasecmp(varType, "PREDEFINED") == 0)
      if (const char* mapping = GetAnnotationString(effect, p, "DefinedMapping"))
        semantic = mapping;
  } else if (!semantic.empty()) {
    attribute = semantic == "ATTRIBUTE";
    global = semantic == "GLOBAL";
  }

  NiD3DXEffectParameterDesc* result = nullptr;
  // Parameters declared as attribute or global skip these lookups and are read as plain values, so
  // their semantic can't bind them to an engine value by accident.
  if (!attribute && !global) {
    result = ParseObject(effect, p, pd, semantic);
    if (!result && !semantic.empty()) {
      if (NiD3DXEffectParameterPredefinedDesc* d =
              GetPredefinedMapping(semantic.c_str(), pd.elements)) {
        int32_t extra = 0;
        if (AnnotationInt(effect, p, "NTMIndex", extra)) d->m_uiExtraData = uint32_t(extra);
        result = d;
      }
    }
  }

  // Reached by declared attributes and globals, and also by parameters whose semantic matched
  // nothing; those become ordinary attributes.
  if (!result) {
    Class cls = pd.parameterClass;
    const uint32_t elements = pd.elements;
    // A vector of one column holds a single number per element, so it takes the scalar path.
    if (cls == Class::kVector && pd.columns == 1) cls = Class::kScalar;
    if ((cls == Class::kMatrixRows || cls == Class::kMatrixColumns) && elements == 1)
      cls = Class::kScalar;
    if (pd.type == Type::kFloat && elements > 1 &&
        (cls == Class::kScalar || cls == Class::kVector)) {
      if (elements > 256) return nullptr;
      g_kArray = NiD3DXEffectParameterArrayDesc();
      NiD3DXEffectParameterArrayDesc& d = g_kArray;
      d.m_eParamType = NiD3DXEffectParameterDesc::PT_ARRAY;
      d.m_uiNumRows = pd.rows;
      d.m_uiNumCols = pd.columns;
      d.m_uiNumElements = elements;
      CommonHints(effect, p, d.m_pcDesc, d.m_bHidden);
      if (d.m_uiNumCols == 4 || d.m_uiNumRows == 1) d.m_bColor = ColourHint(effect, p);
      // Reads one set of values for the initial, minimum and maximum arrays alike. Scalars and
      // full four-column vectors go straight into the target; other shapes pass through
      // m_afRepack, because the vector read delivers four floats per element. Three float2
      // elements arrive as 12 floats and are stored as 6.
      auto read = [&](Handle from, float* values) {
        bool ok;
        if (cls == Class::kScalar) {
          ok = effect->GetFloatArray(from, values, elements);
        } else if (pd.rows == 1 && pd.columns == 4) {
          ok = effect->GetVectorArray(from, values, elements);
        } else {
          // The size is tested before the read, since the read fills four floats for each element
          // whatever the column count.
          ok = elements * 4 <= NiD3DXEffectParameterArrayDesc::MAX_VALUES &&
               effect->GetVectorArray(from, d.m_afRepack, elements);
          if (ok && pd.rows == 1 && pd.columns >= 2 && pd.columns <= 4)
            Repack(d.m_afRepack, values, elements, pd.columns);
          else if (ok)
            std::memcpy(values, d.m_afRepack, sizeof d.m_afRepack);
        }
        // A failed read leaves a zeroed array rather than partly written values.
        if (!ok) std::memset(values, 0, NiD3DXEffectParameterArrayDesc::MAX_VALUES * sizeof(float));
      };
      read(p, d.m_afInitValue);
      ParameterDesc ad;
      for (const char* name : {"min", "uimin", "max", "uimax"}) {
        const Handle a = FindAnnotation(effect, p, name);
        if (!a || !effect->GetParameterDesc(a, &ad)) continue;
        // The reader uses the parameter's own shape, so a limit declared with a different shape is
        // ignored and its default stays.
        if (ad.rows != pd.rows || ad.columns != pd.columns || ad.elements != pd.elements) continue;
        read(a, std::strstr(name, "min") ? d.m_afMinValue : d.m_afMaxValue);
      }
      result = &d;
    } else if (cls == Class::kScalar) {
      if (pd.type == Type::kFloat) {
        g_kFloat = NiD3DXEffectParameterFloatDesc();
        g_kFloat.m_eParamType = NiD3DXEffectParameterDesc::PT_FLOAT;
        if (!effect->GetFloat(p, &g_kFloat.m_fInitValue)) g_kFloat.m_fInitValue = 0;
        CommonHints(effect, p, g_kFloat.m_pcDesc, g_kFloat.m_bHidden);
        // "uimin" is read after "min" and so wins when both exist; "uimax" does the same for the
        // upper limit.
        for (const char* n : {"min", "uimin"}) AnnotationFloat(effect, p, n, g_kFloat.m_fMinValue);
        for (const char* n : {"max", "uimax"}) AnnotationFloat(effect, p, n, g_kFloat.m_fMaxValue);
        result = &g_kFloat;
      } else if (pd.type == Type::kBool) {
        g_kBool = NiD3DXEffectParameterBooleanDesc();
        g_kBool.m_eParamType = NiD3DXEffectParameterDesc::PT_BOOL;
        if (!effect->GetBool(p, &g_kBool.m_bInitValue)) g_kBool.m_bInitValue = false;
        CommonHints(effect, p, g_kBool.m_pcDesc, g_kBool.m_bHidden);
        result = &g_kBool;
      } else {
        g_kInt = NiD3DXEffectParameterIntegerDesc();
        g_kInt.m_eParamType = NiD3DXEffectParameterDesc::PT_UINT;
        if (!effect->GetInt(p, &g_kInt.m_iInitValue)) g_kInt.m_iInitValue = 0;
        CommonHints(effect, p, g_kInt.m_pcDesc, g_kInt.m_bHidden);
        for (const char* n : {"min", "uimin"}) AnnotationInt(effect, p, n, g_kInt.m_iMinValue);
        for (const char* n : {"max", "uimax"}) AnnotationInt(effect, p, n, g_kInt.m_iMaxValue);
        result = &g_kInt;
      }
    } else if (cls == Class::kVector) {
      // Integer and boolean vectors have no record kind and are refused, as are vectors wider than
      // four columns.
      if (pd.type != Type::kFloat || pd.columns > 4) return nullptr;
      g_kVector = NiD3DXEffectParameterVectorDesc();
      NiD3DXEffectParameterVectorDesc& d = g_kVector;
      d.m_eParamType = NiD3DXEffectParameterDesc::PT_VECTOR;
      d.m_uiNumRows = pd.rows;
      d.m_uiNumCols = d.m_uiNumAtomicElements = pd.columns;
      CommonHints(effect, p, d.m_pcDesc, d.m_bHidden);
      d.m_bColor = ColourHint(effect, p);
      for (const char* n : {"min", "uimin"})
        if (Handle a = FindAnnotation(effect, p, n)) effect->GetVector(a, d.m_afMinValue);
      for (const char* n : {"max", "uimax"})
        if (Handle a = FindAnnotation(effect, p, n)) effect->GetVector(a, d.m_afMaxValue);
      // 16 bytes are the four floats of the vector, cleared if the read fails.
      if (!effect->GetVector(p, d.m_afInitValue)) std::memset(d.m_afInitValue, 0, 16);
      result = &d;
    } else if (cls == Class::kMatrixRows || cls == Class::kMatrixColumns) {
      if (pd.type != Type::kFloat) return nullptr;
      g_kMatrix = NiD3DXEffectParameterMatrixDesc();
      NiD3DXEffectParameterMatrixDesc& d = g_kMatrix;
      d.m_eParamType = NiD3DXEffectParameterDesc::PT_MATRIX;
      d.m_uiNumRows = pd.rows;
      d.m_uiNumCols = pd.columns;
      CommonHints(effect, p, d.m_pcDesc, d.m_bHidden);
      const bool ok = cls == Class::kMatrixColumns ? effect->GetMatrix(p, d.m_afInitValue)
                                                   : effect->GetMatrixTranspose(p, d.m_afInitValue);
      // Falls back to the identity matrix: indices 0, 5, 10 and 15 are the multiples of 5 and form
      // the diagonal of a 4x4.
      if (!ok)
        for (int i = 0; i < 16; ++i) d.m_afInitValue[i] = i % 5 == 0 ? 1.0f : 0.0f;
      result = &d;
    } else {
      return nullptr;
    }
    // Set only on plain value records. A declared attribute and a parameter with no declaration
    // both end up as not global.
    result->m_bGlobal = global;
  }
  // The branches above mostly leave the name empty, so the effect's own parameter name is filled
  // in here; textures returned earlier with theirs already set.
  if (!result->m_pcName || !*result->m_pcName) result->m_pcName = Keep(pd.name);
  return result;
}

// Fills the shared technique record from the annotations, then from the passes. It also clears the
// kept text, so strings from an earlier parameter record are gone after this call.
NiD3DXEffectTechniqueDesc* NiD3DXEffectParser::ParseTechnique(Effect* effect, uint32_t index) {
  g_kText.clear();
  if (!effect) return nullptr;
  const Handle t = effect->GetTechnique(index);
  plat::fx::TechniqueDesc td;
  if (!t || !effect->GetTechniqueDesc(t, &td)) return nullptr;
  g_kTechnique = NiD3DXEffectTechniqueDesc();
  NiD3DXEffectTechniqueDesc& d = g_kTechnique;
  d.m_pcTechniqueName = Keep(td.name);
  const char* nbt = nullptr;
  ParameterDesc ad;
  std::string text;
  for (uint32_t i = 0;; ++i) {
    const Handle a = effect->GetAnnotation(t, i);
    if (!a || !effect->GetParameterDesc(a, &ad)) break;
    const std::string& n = ad.name;
    const bool isText = effect->GetString(a, &text);
    int32_t v = 0;
    if (Same(n, "desc") || Same(n, "description") || Same(n, "uihelp")) {
      if (isText) d.m_pcDesc = Keep(text);
    } else if (Same(n, "shadername")) {
      if (isText) d.m_pcShaderName = Keep(text);
    } else if (Same(n, "implementation")) {
      if (effect->GetInt(a, &v)) d.m_uiImplementation = uint32_t(v);
    } else if (Same(n, "userversion")) {
      if (effect->GetInt(a, &v)) d.m_uiUserVersion = uint32_t(v);
    } else if (Same(n, "bonesperpartition")) {
      if (effect->GetInt(a, &v)) d.m_uiBonesPerPartition = uint32_t(v);
    } else if (Same(n, "nbtmethod")) {
      if (isText) nbt = Keep(text);
    } else if (Same(n, "nbtsourceuv")) {
      // Accepts text or a number. The text "nbtuvdefault" selects 0xFFFF and other text is
      // ignored; a value that can't be read as text is tried as an integer.
      if (isText) {
        if (Same(text, "nbtuvdefault")) d.m_uiNBTSourceUV = 0xFFFF;
      } else if (effect->GetInt(a, &v)) {
        d.m_uiNBTSourceUV = uint32_t(v);
      }
    } else if (Same(n, "usesnirenderstate")) {
      effect->GetBool(a, &d.m_bUsesNiRenderState);
    } else if (Same(n, "usesnilightstate")) {
      effect->GetBool(a, &d.m_bUsesNiLightState);
    } else if (Same(n, "softwarevprequired")) {
      effect->GetBool(a, &d.m_bSoftwareVPRequired);
    } else if (Same(n, "softwarevpfallback")) {
      effect->GetBool(a, &d.m_bSoftwareVPFallback);
    }
  }
  // Must wait until all annotations are read, since "shadername" may come last; without one, the
  // technique's name serves as the shader's name.
  if (!d.m_pcShaderName) d.m_pcShaderName = d.m_pcTechniqueName;
  // "MAX" is still accepted but reported, and gives the same method as "ZOV". An unknown name
  // leaves the default in place.
  if (nbt) {
    if (strcasecmp(nbt, "ZOV") == 0) {
      d.m_uiNBTMethod = 0x1000;
    } else if (strcasecmp(nbt, "MAX") == 0) {
      NiShaderFactory::ReportError(1, true,
                                   "NiD3DXEffectParser Warning: deprecated \"MAX\" value assigned "
                                   "to the \"NBTMethod\" annotation specified on \"%s\" technique",
                                   d.m_pcTechniqueName);
      d.m_uiNBTMethod = 0x1000;
    } else if (strcasecmp(nbt, "ATI") == 0) {
      d.m_uiNBTMethod = 0x3000;
    }
  }
  plat::fx::PassDesc pass;
  // Takes the highest vertex and pixel versions over all readable passes, each on its own, so the
  // two may come from different passes. If one pass has the higher vertex version and another the
  // higher pixel version, the record holds both higher values.
  for (uint32_t i = 0; i < td.passes; ++i) {
    if (!effect->GetPassDesc(effect->GetPass(t, i), &pass)) continue;
    const uint32_t vs = plat::fx::ProfileVersion(pass.vertexProfile);
    const uint32_t ps = plat::fx::ProfileVersion(pass.pixelProfile);
    if (vs > d.m_uiVSVersion) d.m_uiVSVersion = vs;
    if (ps > d.m_uiPSVersion) d.m_uiPSVersion = ps;
  }
  return &d;
}
