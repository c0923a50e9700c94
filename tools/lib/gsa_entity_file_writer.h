#pragma once
// Builds GSA scene files of entities (the entity library's XML scene
// format) as text, apart from the engine's writer, for tests, fuzz seeds,
// the benchmark and the demo tree. The layout and indentation are the ones
// the engine prints, so a file made here and one the engine saves compare
// byte for byte. Any attribute may be left out or set to a bad value, so
// broken files are easy too.
#include <cstdint>
#include <string>
#include <vector>

struct GsaFileValue {
  std::string text;               // the value's text (empty: none)
  std::vector<std::string> rows;  // a matrix: three ROW texts
  std::string refLinkId;          // an entity pointer: its RefLinkID
  bool asset = false;             // Asset="TRUE"
};

struct GsaFileProperty {
  std::string type, name;
  // Written when `described` (objects that take new properties).
  bool described = false;
  std::string semantic, display, description;
  // A collection writes one ITEM per value (none: one empty ITEM).
  bool collection = false;
  std::vector<GsaFileValue> values;
};

struct GsaFileObject {
  std::string element = "ENTITY";  // or "COMPONENT", or any other name
  std::string linkId, className, name;
  std::string templateId;  // empty: none
  bool hidden = false;
  std::string masterLinkId;                // empty: none
  std::vector<std::string> componentRefs;  // entities: one COMPONENT each
  std::vector<GsaFileProperty> properties;
};

struct GsaFileSet {
  std::string name;
  bool named = true;
  std::vector<std::string> refs;
};

struct GsaFileScene {
  std::string className = "NiScene", name;
  std::vector<GsaFileSet> sets;
  std::vector<std::string> refs;
};

struct GsaFile {
  std::string major = "1", minor = "0", patch = "0";
  std::vector<GsaFileObject> objects;
  std::vector<GsaFileScene> scenes;
  bool withScenes = true;  // false: no SCENES element at all
};

std::string WriteGsaFile(const GsaFile& file);

// The text forms of values, as the engine writes them.
std::string GsaFloats(std::initializer_list<float> values);
std::string GsaTemplateId(const uint8_t (&bytes)[16]);
// An entity with the transformation it needs and its other components.
struct GsaFileBuilder {
  GsaFile file;
  uint32_t next = 0;
  // Appends a component; returns its link ID.
  uint32_t Component(const std::string& className, const std::string& name,
                     std::vector<GsaFileProperty> properties, const std::string& master = "");
  uint32_t Entity(const std::string& name, const std::vector<uint32_t>& components,
                  const std::string& master = "");
  static GsaFileProperty Value(const std::string& type, const std::string& name,
                               const std::string& text, bool asset = false);
  static GsaFileProperty Rows(const std::string& name, const std::string (&rows)[3]);
  static GsaFileProperty Pointers(const std::string& name, const std::vector<std::string>& refs);
};
