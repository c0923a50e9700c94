#pragma once
// The area light files (".gsa" scene descriptions in XML): only their point
// and spot lights are taken, with colours, attenuation, cone, transform and,
// for shadow-casting spots, the shadow settings. Names are case-sensitive.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/gsa_light_record.h"

class TiXmlDocument;
class TiXmlElement;

class GsaSceneFile {
 public:
  // Loads the file when a name is given.
  explicit GsaSceneFile(const char* fileName = nullptr);
  ~GsaSceneFile();
  GsaSceneFile(const GsaSceneFile&) = delete;
  GsaSceneFile& operator=(const GsaSceneFile&) = delete;

  // A data-tree name; false (and empty) when it does not load or lacks
  // "GSA"/"OBJECTS".
  bool Load(const char* fileName);
  // The same over text in memory.
  bool LoadText(const char* text, const char* fileName);
  void Clear();
  bool IsLoaded() const { return m_bLoaded; }
  uint32_t GetLightCount() const { return uint32_t(m_kLights.size()); }
  uint32_t GetShadowCount() const { return uint32_t(m_kShadows.size()); }
  // A new record of the light at index, or null (outside the list, an
  // ambient or directional light).
  std::unique_ptr<GsaLightRecord> CreateLight(uint32_t index) const;

 private:
  bool Index();
  const TiXmlElement* Resolve(const TiXmlElement* reference) const;

  std::unique_ptr<TiXmlDocument> m_pkDocument;
  std::string m_kFileName;
  bool m_bLoaded = false;
  std::map<int32_t, const TiXmlElement*> m_kComponents;
  std::vector<const TiXmlElement*> m_kLights;
  std::vector<const TiXmlElement*> m_kShadows;
};
