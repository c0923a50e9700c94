#pragma once
// Builds the upgrade flags' save section (148 bytes) independently of the
// game's own writer, for tests and fuzz seeds. Every field may be set, so
// damaged sections are as easy to make as good ones.
#include <cstdint>
#include <vector>

struct UpgradesSaveImage {
  uint32_t version = 1;
  uint32_t size = 148;
  uint32_t count = 72;
  uint8_t flags[72] = {};  // written as they are
  uint32_t reserved[16] = {};
};
std::vector<uint8_t> WriteUpgradesSaveSection(const UpgradesSaveImage& image);
