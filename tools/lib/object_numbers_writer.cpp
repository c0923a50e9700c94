/*
 * Joins the given total, which is not computed from the weights, with them.
 */
#include "tools/lib/object_numbers_writer.h"

std::string WriteObjectNumbers(int32_t total, const std::vector<int32_t>& weights) {
  std::string out = std::to_string(total);
  for (int32_t w : weights) out += " " + std::to_string(w);
  return out;
}
