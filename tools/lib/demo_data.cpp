#include "platform/disk_file.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/carcols_writer.h"
#include "tools/lib/script_archive_writer.h"

#include <string_view>

#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/demo_act_trees.h"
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
    // The headless movie back end plays any regular file.
    {"Movies/Halvorn.wmv", "demo logo movie\n"},
    {"Movies/Intro.wmv", "demo intro movie\n"},
    // The demo player: a jump, a few steps forward, a look round and a click.
    {"input_script.txt",
     "# ms  device  what\n"
     "1000 key 57 down\n"
     "1300 key 57 up\n"
     "1500 key 17 down\n"
     "2500 key 17 up\n"
     "3000 mouse 40 0\n"
     "3500 mousebutton 0 down\n"
     "3600 mousebutton 0 up\n"},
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
  // No vehicle models are defined yet: the colours alone.
  const std::string colours = WriteCarColours({{0, 0, 0}, {240, 240, 240}, {160, 20, 20}, {30, 60, 140}}, {});
  if (!WriteFile(root + "/Config/Dat/CARCOLS.DAT", colours)) {
    plat::Log("demo data: cannot write the vehicle colours");
    return false;
  }
  if (!BuildDemoActArchive(root)) {
    plat::Log("demo data: cannot write the action-tree archive under '%s'", root.c_str());
    return false;
  }
  if (!WriteStandardScriptArchive(root, "main")) {
    plat::Log("demo data: cannot write the script archive");
    return false;
  }
  return BuildDemoStreamArchive(root);
}
