#pragma once
// Writes the text of the upgrade table: a comment line, then one "name value"
// line per upgrade.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

std::string WriteUnlockTable(const std::vector<std::pair<std::string, int32_t>>& entries);
