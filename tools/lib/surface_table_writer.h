#pragma once
// Writes surface effect tables ("surftbl.DAT"): four sections, each a header
// of effect names and one row per surface, with a comment line after each
// full section so the next one starts after it.
#include <string>
#include <vector>

struct SurfaceTableSection {
  std::vector<std::string> effects;            // header names
  std::vector<std::vector<std::string>> rows;  // per surface: one name or "NONE" per column
};

std::string WriteSurfaceTable(const std::vector<SurfaceTableSection>& sections);
