#pragma once
// Writes the weight lists that population and traffic records parse: the
// total, then one weight per entry, blank-separated ("10 4 0 6").
#include <cstdint>
#include <string>
#include <vector>

std::string WriteObjectNumbers(int32_t total, const std::vector<int32_t>& weights);
