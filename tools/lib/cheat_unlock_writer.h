#pragma once
// Writes a cheat unlock list (config\cht_move.txt, config\cht_wrst.txt): each
// group of mission names under a line "Level", one name a line, every line
// ended by a line feed.
#include <string>
#include <vector>

std::string WriteCheatUnlockList(const std::vector<std::vector<std::string>>& levels);
