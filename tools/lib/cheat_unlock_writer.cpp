/*
 * Flattens the nested lists in their given order; an empty group still leaves its "Level" line.
 */
#include "tools/lib/cheat_unlock_writer.h"

std::string WriteCheatUnlockList(const std::vector<std::vector<std::string>>& levels) {
  std::string text;
  for (const std::vector<std::string>& level : levels) {
    text += "Level\n";
    for (const std::string& name : level) text += name + "\n";
  }
  return text;
}
