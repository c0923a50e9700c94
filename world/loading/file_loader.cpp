/*
 * Reads a level file line by line and acts on the keyword that starts each line: render settings
 * go to the render service, and IMGIDE archives go to LoadIDEimage. A '#' line is skipped, and
 * EXIT ends the reading early. Dummies are placed at the end in any case, even when the file could
 * not be opened.
 */
#include "world/loading/file_loader.h"

#include <cstdio>
#include <cstring>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "app/core/loading_progress.h"
#include "services/render_service.h"
#include "services/world_service.h"

namespace {}  // namespace

void CFileLoader::LoadLevel(const char* fileName) {
  const char* title = fileName ? fileName : "";
  FileHandle file = fileName ? FileOpen(fileName, "r") : nullptr;
  if (!file) {
    plat::Log("level file \"%s\" cannot be opened; nothing defined", title);
  } else {
    while (char* line = ReadDataLine(file)) {
      if (line[0] == '#') continue;
      if (std::strncmp(line, "EXIT", 4) == 0) {
        ShowLoadingProgress(title, "Done loading level");
        break;
      }
      ShowLoadingProgress(title, line);
      const size_t length = std::strlen(line);
      // The argument starts at a fixed place: after the keyword and one separator.
      auto arg = [&](size_t at) -> const char* { return at <= length ? line + at : line + length; };
      if (std::strncmp(line, "IMAGEPATH", 9) == 0) {
        svc::Render().SetImagePath(arg(10));
      } else if (std::strncmp(line, "TEXDICTION", 10) == 0) {
        ScopedMemoryTag tag(MemoryTagName::kUserInterface);
        char name[64];
        // Cuts the name to 63 characters plus the ending zero.
        std::snprintf(name, sizeof name, "%s", arg(11));
        svc::Render().AddTexDictionary(name);
      } else if (std::strncmp(line, "COLFILE", 7) == 0 || std::strncmp(line, "MODELFILE", 9) == 0 ||
                 std::strncmp(line, "HIERFILE", 8) == 0) {
        // Accepted; their data comes with the streaming archive.
      } else if (std::strncmp(line, "IMGIDE", 6) == 0) {
        CFileLoader::LoadIDEimage(arg(7));
      } else if (std::strncmp(line, "SKY_DOME", 8) == 0) {
        ScopedMemoryTag tag(MemoryTagName::kSkyDome);
        char path[300];
        std::snprintf(path, sizeof path, "\\MODELS\\SKYDOME\\%s.nif", arg(9));
        svc::Render().LoadSkyDome(path);
      }
    }
    FileClose(file);
  }
  svc::World().PlaceDummiesOnGround();
}
