#include "platform/disk_file.h"
#include "tools/lib/demo_data.h"

#include <string_view>

#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/demo_act_trees.h"
#include "tools/lib/demo_level.h"
#include "tools/lib/demo_stream_archive.h"

namespace {
// Folders the start-up and the loaders look in.
const char* const kFolders[] = {
    "Config",          "Config/Dat",       "Stream",          "TXD",
    "TXD/ls",          "TXD/lsw",          "Anim",            "Act",
    "Movies",          "Cuts",             "Coll",            "Dat",
    "models",          "models/peds",      "models/objects",  "models/vehicles",
    "models/wprops",   "models/accssory",
};

struct DemoFile {
  const char* path;
  std::string_view text;
};
const DemoFile kFiles[] = {
    {"Config/version.cfg", "zgame demo data 1\n"},
    // No prop hierarchies yet: the count line only.
    {"Config/Dat/PropHXDs.dat", "0\n"},
};

bool WriteFile(const std::string& path, std::string_view text) {
  return plat::WriteFileAtomic(path, text.data(), text.size());
}
}  // namespace

bool BuildDemoDataTree(const std::string& root) {
  if (root.empty()) {
    plat::Log("demo data: no folder given");
    return false;
  }
  if (!plat::EnsureFolder(root)) {
    plat::Log("demo data: cannot create '%s'", root.c_str());
    return false;
  }
  for (const char* folder : kFolders) {
    const std::string path = root + "/" + folder;
    if (!plat::EnsureFolder(path)) {
      plat::Log("demo data: cannot create '%s'", path.c_str());
      return false;
    }
  }
  for (const DemoFile& file : kFiles) {
    const std::string path = root + "/" + file.path;
    if (!WriteFile(path, file.text)) {
      plat::Log("demo data: cannot write '%s'", path.c_str());
      return false;
    }
  }
  if (!BuildDemoActArchive(root)) {
    plat::Log("demo data: cannot write the action-tree archive under '%s'", root.c_str());
    return false;
  }
  if (!BuildDemoLevel(root)) {
    plat::Log("demo data: cannot write the level files under '%s'", root.c_str());
    return false;
  }
  return BuildDemoStreamArchive(root);
}
