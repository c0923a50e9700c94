/*
 * Parses a scene description from XML, keeps the document in memory and turns its light entities
 * into records on request. Load reads the file and passes its text to LoadText, which parses it
 * and runs Index to map components by link number and list the entities that carry a light or a
 * shadow generator. CreateLight then follows one listed entity's component references through
 * Resolve and gathers transform, light and shadow settings. The map and lists hold bare pointers
 * into the parsed document, so they are filled and cleared together with it. Without GAME_TINYXML
 * the loads refuse and nothing is ever indexed.
 */
#include "render/gsa_scene_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/file_buffer.h"
#include "engine/entity/ni_xml_cursor.h"
#include "platform/log.h"

#ifdef GAME_TINYXML
#include <tinyxml.h>
#else
// Without the library nothing is read; the types stay opaque.
class TiXmlDocument {};
class TiXmlElement {};
#endif

#ifdef GAME_TINYXML
namespace {
// An exact, case-sensitive match. A null first argument, as Attribute gives for a missing
// attribute, matches nothing; the second must not be null.
bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// Gives an empty string for a missing element or one without text, so callers can hand the result
// straight to sscanf and strcmp.
const char* Text(const TiXmlElement* e) {
  const char* t = e ? e->GetText() : nullptr;
  return t ? t : "";
}

// A decimal attribute; false without it.
bool IntAttribute(const TiXmlElement* e, const char* name, int32_t* out) {
  const char* text = e->Attribute(name);
  if (!text) return false;
  *out = int32_t(std::strtol(text, nullptr, 10));
  // True means only that the attribute is there: strtol reads "12abc" as 12 and text without
  // leading digits as 0.
  return true;
}

// Text that does not start with a number gives 0, because f is left as it was set.
float ReadFloat(const char* text) {
  float f = 0.0f;
  std::sscanf(text, "%f", &f);
  return f;
}
// Reads comma-separated numbers and stops at the first mismatch: "1.5, 2" gives 1.5, 2, 0. All
// three outputs are written, so a short or empty text replaces earlier values with zeros.
void ReadThree(const char* text, float* out) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  std::sscanf(text, "%f, %f, %f", &v[0], &v[1], &v[2]);
  out[0] = v[0], out[1] = v[1], out[2] = v[2];
}
// Anything but the exact word "FALSE" counts as true, empty text included.
uint8_t ReadBoolean(const char* text) { return std::strcmp(text, "FALSE") != 0; }

// The defaults are what an entity without a transformation component gets: no rotation, the origin
// and a scale of 1, where a fresh record would have a scale of 0.
struct Transform {
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float translation[3] = {0, 0, 0};
  float scale = 1.0f;
};

// Writes only what the component names; the rest of t keeps its earlier value. When a property is
// repeated the last one wins.
void ReadTransform(const TiXmlElement* component, Transform& t) {
  for (const TiXmlElement* p = component->FirstChildElement("PROPERTY"); p;
       p = p->NextSiblingElement("PROPERTY")) {
    const char* name = p->Attribute("Name");
    if (Is(name, "Translation")) {
      ReadThree(Text(p), t.translation);
    } else if (Is(name, "Scale")) {
      t.scale = ReadFloat(Text(p));
    } else if (Is(name, "Rotation")) {
      // Row n fills rotation[3n] to rotation[3n + 2], so the second row lands in 3, 4 and 5.
      // Missing rows keep their identity values and a fourth is ignored.
      int row = 0;
      for (const TiXmlElement* r = p->FirstChildElement("ROW"); r && row < 3;
           r = r->NextSiblingElement("ROW"), ++row)
        ReadThree(Text(r), &t.rotation[3 * row]);
    }
  }
}

// The light's kind from its type: false for ambient and directional lights.
bool ReadLightType(const TiXmlElement* component, int32_t* kind) {
  for (const TiXmlElement* p = component->FirstChildElement("PROPERTY"); p;
       p = p->NextSiblingElement("PROPERTY")) {
    if (!Is(p->Attribute("Name"), "Light Type")) continue;
    const char* type = Text(p);
    if (Is(type, "Ambient") || Is(type, "Directional")) return false;
    // No other type changes the kind, so a light with an unknown or missing type stays what the
    // caller set, which is a spot in a new record.
    if (Is(type, "Point")) *kind = GsaLightRecord::kPoint;
  }
  return true;
}

// The kind must be settled by ReadLightType first, since the cone properties are taken only for
// lights that are not points. Properties the component lacks leave the record's fields alone.
void ReadLight(const TiXmlElement* component, GsaLightRecord& g) {
  // Ambient and directional lights were refused: attenuation applies to all.
  const bool spot = g.kind != GsaLightRecord::kPoint;
  for (const TiXmlElement* p = component->FirstChildElement("PROPERTY"); p;
       p = p->NextSiblingElement("PROPERTY")) {
    const char* name = p->Attribute("Name");
    const char* text = Text(p);
    if (Is(name, "Dimmer")) {
      g.dimmer = ReadFloat(text);
    } else if (Is(name, "Color (Ambient)")) {
      ReadThree(text, g.ambient);
    } else if (Is(name, "Color (Diffuse)")) {
      ReadThree(text, g.diffuse);
    } else if (Is(name, "Color (Specular)")) {
      ReadThree(text, g.specular);
    } else if (Is(name, "Attenuation (Constant)")) {
      g.constantAttenuation = ReadFloat(text);
    } else if (Is(name, "Attenuation (Linear)")) {
      g.linearAttenuation = ReadFloat(text);
    } else if (Is(name, "Attenuation (Quadratic)")) {
      g.quadraticAttenuation = ReadFloat(text);
    } else if (spot && Is(name, "Spot Angle (Outer)")) {
      g.outerSpotAngle = ReadFloat(text);
    } else if (spot && Is(name, "Spot Angle (Inner)")) {
      g.innerSpotAngle = ReadFloat(text);
    } else if (spot && Is(name, "Spot Exponent")) {
      g.spotExponent = ReadFloat(text);
    }
  }
}

// Touches only the fields whose properties are present. CreateLight relies on this to lay one
// component's settings over another's.
void ReadShadow(const TiXmlElement* component, GsaLightRecord& g) {
  for (const TiXmlElement* p = component->FirstChildElement("PROPERTY"); p;
       p = p->NextSiblingElement("PROPERTY")) {
    const char* name = p->Attribute("Name");
    const char* type = p->Attribute("Class");
    const char* text = Text(p);
    if (Is(name, "Cast Shadows")) {
      g.castShadows = ReadBoolean(text);
    } else if (Is(name, "Static Shadows")) {
      g.staticShadows = ReadBoolean(text);
    } else if (Is(name, "Strictly Observe Size Hint")) {
      g.strictlyObserveSizeHint = ReadBoolean(text);
    } else if (Is(name, "Render Backfaces")) {
      g.renderBackfaces = ReadBoolean(text);
    } else if (Is(name, "Use Default Depth Bias")) {
      g.useDefaultDepthBias = ReadBoolean(text);
    } else if (Is(name, "Size Hint")) {
      int value = 0;
      // A size hint of another class becomes 0 rather than keeping the earlier value. The cast
      // below keeps the low 16 bits, so 70000 would become 4464.
      if (Is(type, "Unsigned Short")) std::sscanf(text, "%d", &value);
      g.sizeHint = uint16_t(value);
    } else if (Is(name, "Depth Bias")) {
      g.depthBias = Is(type, "Float") ? ReadFloat(text) : 0.0f;
    }
  }
}
}  // namespace
#endif

// A failed load is not reported from here; IsLoaded tells the caller.
GsaSceneFile::GsaSceneFile(const char* fileName) {
  if (fileName) Load(fileName);
}

GsaSceneFile::~GsaSceneFile() { Clear(); }

void GsaSceneFile::Clear() {
  m_kComponents.clear();
  m_kLights.clear();
  m_kShadows.clear();
  m_pkDocument.reset();
  m_kFileName.clear();
  m_bLoaded = false;
}

// Clears before anything can fail, so a failed load leaves the object empty and not holding the
// previous file.
bool GsaSceneFile::Load(const char* fileName) {
  Clear();
  if (!fileName || !*fileName) return false;
  CFileBuffer file;
  if (!file.LoadFile(fileName)) {
    plat::Log("GsaSceneFile: '%s' cannot be read", plat::PrintableName(fileName).c_str());
    return false;
  }
  // The copy supplies the terminating zero that LoadText needs to measure the text.
  const std::string text(reinterpret_cast<const char*>(file.data), file.size);
  return LoadText(text.c_str(), fileName);
}

bool GsaSceneFile::LoadText(const char* text, const char* fileName) {
  Clear();
  if (!text || !fileName || !*fileName) return false;
#ifdef GAME_TINYXML
  m_pkDocument = std::make_unique<TiXmlDocument>();
  const std::string name = plat::PrintableName(fileName);
  if (!NiXmlCursor::ParseDocument(*m_pkDocument, text, std::strlen(text), name.c_str())) {
    plat::Log("GsaSceneFile: '%s' is not XML (%s)", name.c_str(),
              m_pkDocument->Error() ? m_pkDocument->ErrorDesc() : "nested too deep");
    Clear();
    return false;
  }
  m_kFileName = fileName;
  if (!Index()) {
    plat::Log("GsaSceneFile: '%s' has no GSA/OBJECTS", plat::PrintableName(fileName).c_str());
    Clear();
    return false;
  }
  // Set last, so IsLoaded is true only once both the document and its index are complete.
  m_bLoaded = true;
  return true;
#else
  plat::Log("GsaSceneFile: '%s' refused: this build reads no XML",
            plat::PrintableName(fileName).c_str());
  return false;
#endif
}

// Components are mapped before the entities are walked, because sorting an entity into the lists
// needs its references resolved through that map.
bool GsaSceneFile::Index() {
#ifdef GAME_TINYXML
  const TiXmlElement* gsa = m_pkDocument->FirstChildElement("GSA");
  const TiXmlElement* objects = gsa ? gsa->FirstChildElement("OBJECTS") : nullptr;
  if (!objects) return false;
  for (const TiXmlElement* c = objects->FirstChildElement("COMPONENT"); c;
       c = c->NextSiblingElement("COMPONENT")) {
    int32_t link = 0;
    // When two components share a link number the later one replaces the earlier.
    if (IntAttribute(c, "LinkID", &link)) m_kComponents[link] = c;
  }
  for (const TiXmlElement* e = objects->FirstChildElement("ENTITY"); e;
       e = e->NextSiblingElement("ENTITY")) {
    if (!Is(e->Attribute("Class"), "NiGeneralEntity")) continue;
    if (!e->Attribute("MasterLinkID")) continue;
    // Flags rather than direct pushes, so an entity is listed once however many lights it has. It
    // can be in both lists, and an index into one says nothing about the other.
    bool light = false, shadow = false;
    for (const TiXmlElement* c = e->FirstChildElement("COMPONENT"); c;
         c = c->NextSiblingElement("COMPONENT")) {
      const TiXmlElement* resolved = Resolve(c);
      if (!resolved) continue;
      const char* kind = resolved->Attribute("Class");
      light = light || Is(kind, "NiLightComponent");
      shadow = shadow || Is(kind, "NiShadowGeneratorComponent");
    }
    if (light) m_kLights.push_back(e);
    if (shadow) m_kShadows.push_back(e);
  }
  return true;
#else
  return false;
#endif
}

// Null when the reference has no RefLinkID or names an unmapped number; callers skip such
// references.
const TiXmlElement* GsaSceneFile::Resolve(const TiXmlElement* reference) const {
#ifdef GAME_TINYXML
  int32_t link = 0;
  if (!IntAttribute(reference, "RefLinkID", &link)) return nullptr;
  auto found = m_kComponents.find(link);
  return found == m_kComponents.end() ? nullptr : found->second;
#else
  (void)reference;
  return nullptr;
#endif
}

std::unique_ptr<GsaLightRecord> GsaSceneFile::CreateLight(uint32_t index) const {
#ifdef GAME_TINYXML
  if (index >= m_kLights.size()) return nullptr;
  const TiXmlElement* entity = m_kLights[index];
  auto record = std::make_unique<GsaLightRecord>();
  Transform transform;
  const TiXmlElement* shadow = nullptr;
  for (const TiXmlElement* c = entity->FirstChildElement("COMPONENT"); c;
       c = c->NextSiblingElement("COMPONENT")) {
    const TiXmlElement* component = Resolve(c);
    if (!component) continue;
    const char* kind = component->Attribute("Class");
    if (Is(kind, "NiTransformationComponent")) {
      ReadTransform(component, transform);
    } else if (Is(kind, "NiShadowGeneratorComponent")) {
      shadow = component;
    } else if (Is(kind, "NiLightComponent")) {
      // Index lists ambient and directional lights too, so an index below GetLightCount can still
      // give null here.
      if (!ReadLightType(component, &record->kind)) return nullptr;
      const char* name = entity->Attribute("Name");
      record->name = NiFixedString(name ? name : "");
      ReadLight(component, *record);
    }
  }
  // Copied after the loop because the transformation component may come before or after the light.
  std::memcpy(record->rotation, transform.rotation, sizeof record->rotation);
  std::memcpy(record->translation, transform.translation, sizeof record->translation);
  record->scale = transform.scale;
  // Only a spot is promoted. A point light with a shadow generator stays a point and its shadow
  // fields keep their defaults.
  if (shadow && record->kind == GsaLightRecord::kSpot) {
    record->kind = GsaLightRecord::kShadowSpot;
    int32_t master = 0;
    // The master's settings go in first and the component's own over them: a size hint named only
    // by the master survives, one named by both takes the component's value.
    if (IntAttribute(shadow, "MasterLinkID", &master)) {
      auto found = m_kComponents.find(master);
      if (found != m_kComponents.end()) ReadShadow(found->second, *record);
    }
    ReadShadow(shadow, *record);
  }
  return record;
#else
  (void)index;
  return nullptr;
#endif
}
