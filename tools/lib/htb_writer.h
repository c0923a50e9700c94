#pragma once
// Builds binary tables (.htb): a header, one 24-byte entry per record (name
// and record offset), then the records one after another.
#include <cstdint>
#include <string>
#include <vector>

struct HtbRecordSpec {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Empty when a name has 22 characters or more or a record would start
// beyond 65,535 bytes.
std::vector<uint8_t> BuildHtb(const std::vector<HtbRecordSpec>& records);
