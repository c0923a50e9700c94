#pragma once
// Builds area light files (".gsa" XML scene descriptions) as text, apart
// from the game's reader, for tests and fuzz seeds.
#include <string>
#include <vector>

struct GsaProperty {
  std::string name, type, text;
  std::vector<std::string> rows;  // "ROW" children (a rotation)
};
struct GsaComponent {
  int linkId = 0;
  std::string kind;       // the "Class"
  int masterLinkId = -1;  // -1: none
  std::vector<GsaProperty> properties;
};
struct GsaEntity {
  std::string kind = "NiGeneralEntity";
  std::string name;
  int masterLinkId = 1;         // -1: none
  std::vector<int> components;  // "RefLinkID"s
};
std::string WriteGsaScene(const std::vector<GsaComponent>& components,
                          const std::vector<GsaEntity>& entities);
