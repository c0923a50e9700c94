#pragma once
// The demo world's streaming archive, "Stream/world.img" with its directory
// "Stream/world.dir": the demo models and a few placeholder items of the
// other streamed kinds.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/lip_file_writer.h"

struct DemoStreamItem {
  std::string name;  // at most 24 characters, with the kind's extension
  std::vector<uint8_t> bytes;
};

// The placeholder items, in archive order. Each holds a short text line
// naming itself, so a read of the wrong sectors shows.
std::vector<DemoStreamItem> DemoStreamArchiveItems();

// The lines of the demo dialog's lip file ("lipfile_000.lip", speech event 0).
std::vector<LipLineSpec> DemoLipLines();

// Writes the archive pair under `dataRoot` (creating "Stream"). False when a
// file cannot be written.
bool BuildDemoStreamArchive(const std::string& dataRoot);
bool BuildDemoStreamArchive(const std::string& dataRoot, const std::vector<DemoStreamItem>& items);
