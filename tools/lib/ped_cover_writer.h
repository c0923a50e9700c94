#pragma once
// Writes the text of a cover-profile file: a comment, then one line a
// profile: its name, up to seven floats, then up to four integers and the
// flag. Values left out keep the reader's defaults.
#include <cstdint>
#include <string>
#include <vector>

struct PedCoverRow {
  std::string name;
  std::vector<float> values;  // at most 7
  std::vector<int32_t> ints;  // at most 5: four integers, then the flag
};

std::string WritePedCover(const std::vector<PedCoverRow>& rows, bool commas = false);
// The demo tree's profiles.
std::vector<PedCoverRow> DemoPedCover();
