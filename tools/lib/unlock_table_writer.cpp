/*
 * Turns name and amount pairs into CRLF text lines, in the order given.
 */
#include "tools/lib/unlock_table_writer.h"

std::string WriteUnlockTable(const std::vector<std::pair<std::string, int32_t>>& entries) {
  std::string text = "# upgrade amount\r\n";
  for (const auto& [name, value] : entries) text += name + " " + std::to_string(value) + "\r\n";
  return text;
}
