// The cutscene readers over arbitrary bytes: a one-file cutscene keeps every
// chunk inside its bytes and within the tables' limits, and its subtitle
// chunk, the name list and the subtitle file read safely.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "story/cutscenes/cutscene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetLogMuted(true);
  CutsceneOneFile file;
  if (ParseCutsceneFile(data, size, &file, "fuzz")) {
    int32_t hierarchies = 0;
    for (const CutsceneChunk& c : file.chunks) {
      if (c.data < data || c.data + c.size > data + size) __builtin_trap();
      if (c.kind == CutsceneChunkKind::Hxd) ++hierarchies;
      if (c.kind == CutsceneChunkKind::Sub) {
        std::vector<CutsceneSubtitle> subs;
        ParseCutsceneSubtitles(c.data, c.size, &subs, "fuzz");
      }
    }
    if (hierarchies > kCutsceneMaxHierarchies) __builtin_trap();
    std::vector<CutsceneObjectInfo> objects;
    if (BuildCutsceneObjects(file.names, &objects, "fuzz") &&
        objects.size() > static_cast<size_t>(kCutsceneMaxObjects))
      __builtin_trap();
  }
  std::vector<CutsceneSubtitle> subs;
  if (ParseCutsceneSubtitles(data, size, &subs, "fuzz"))
    for (const CutsceneSubtitle& s : subs)
      if (strnlen(s.key, sizeof s.key) > kCutsceneSubtitleKeyMax) __builtin_trap();
  std::vector<std::string> names;
  if (ParseCutsceneNames(data, size, &names, "fuzz") &&
      names.size() > static_cast<size_t>(kCutsceneMaxNames))
    __builtin_trap();
  return 0;
}
