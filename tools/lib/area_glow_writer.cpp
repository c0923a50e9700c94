/*
 * Formats glow entries as space-separated text and writes the demo's single entry under the given
 * root.
 */
#include "tools/lib/area_glow_writer.h"

#include <cstdio>

#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace tools {

std::string WriteAreaGlow(const std::vector<AreaGlowEntry>& entries) {
  std::string text = "# area enabled threshold strength scale reserved raw\n";
  for (const AreaGlowEntry& e : entries) {
    // Holds 159 characters at most, newline included. Six integers of full width take up to 73
    // with their spaces and the newline, which leaves 86 for the area name.
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d\n", e.area.c_str(), e.enabled,
                  e.threshold, e.strength, e.scale, e.reserved, e.raw);
    text += line;
  }
  return text;
}

std::vector<AreaGlowEntry> DemoAreaGlow() { return {{"Boys_Dorm", 1, 200, 96, 4, 1, 0}}; }

bool WriteDemoAreaGlow(const std::string& root) {
  const std::string text = WriteAreaGlow(DemoAreaGlow());
  const std::string folder = root + "/Config";
  // The folder has to exist before the file inside it is written.
  plat::EnsureFolder(folder);
  const std::string path = folder + "/effects.dat";
  if (!plat::WriteFileAtomic(path, text.data(), text.size())) {
    plat::Log("demo data: '%s' could not be written", path.c_str());
    return false;
  }
  return true;
}

}  // namespace tools
