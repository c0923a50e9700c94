#pragma once
// Writes the text of the attitude table (one row per from-type: thirteen
// level names, a comma and a blank apart, after a comment line) and of the
// excluder table (a heading word, then one category and zone name per line).
#include <array>
#include <string>
#include <utility>
#include <vector>

std::string WriteAttitudeTable(const std::vector<std::array<std::string, 13>>& rows);
std::string WriteExcluderTable(const std::vector<std::pair<std::string, std::string>>& zones);
