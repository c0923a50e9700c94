#pragma once
// Writes collision area tables ("Coll\ColAreas.cfg"): a comment, then each
// area's name on its own line followed by its collision files, indented.
#include <string>
#include <vector>

struct ColAreaGroup {
  std::string area;
  std::vector<std::string> files;  // without ".col"
};

std::string WriteColAreas(const std::vector<ColAreaGroup>& groups);
