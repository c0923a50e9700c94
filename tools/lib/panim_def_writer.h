#pragma once
// Writes the prop-anim ("panm") section of a model definition block: the
// animated, breakable or usable props an action tree runs.
#include <cstdint>
#include <string>
#include <vector>

class IdeBlockWriter;

struct IdePAnimRecord {
  int32_t index = 0;
  std::string name, txd, anim = "null", group = "null";
  uint32_t flagA = 0, flagB = 0;
  uint32_t doorColKind = 0;  // 1-6 share a built-in door collision; 0 none
};

void WritePAnimSection(IdeBlockWriter& block, const std::vector<IdePAnimRecord>& records,
                       int32_t first, int32_t last);
