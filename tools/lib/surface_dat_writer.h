#pragma once
// Writes the text of the surface grip file (SURFACE.DAT: six named rows, row i
// holding the values of columns 0..i) and of the hardness file (a header
// line, then one "name hardness" line per surface type).
#include <array>
#include <string>
#include <utility>
#include <vector>

// `rows[i]` holds i + 1 values; a value below 0 is written as "-".
std::string WriteSurfaceDat(const std::array<std::string, 6>& names,
                            const std::array<std::vector<float>, 6>& rows);
std::string WriteHardnessFile(const std::vector<std::pair<std::string, std::string>>& surfaces);
