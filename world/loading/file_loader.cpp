#include "world/loading/file_loader.h"

#include <cstdio>
#include <cstring>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "app/core/loading_progress.h"

namespace {
LevelFileTextureHooks g_textureHooks;
LevelFileSkyHooks g_skyHooks;
LevelFileEntityHooks g_entityHooks;
}  // namespace

void SetLevelFileTextureHooks(const LevelFileTextureHooks& hooks) { g_textureHooks = hooks; }
const LevelFileTextureHooks& GetLevelFileTextureHooks() { return g_textureHooks; }
void SetLevelFileSkyHooks(const LevelFileSkyHooks& hooks) { g_skyHooks = hooks; }
const LevelFileSkyHooks& GetLevelFileSkyHooks() { return g_skyHooks; }
void SetLevelFileEntityHooks(const LevelFileEntityHooks& hooks) { g_entityHooks = hooks; }
const LevelFileEntityHooks& GetLevelFileEntityHooks() { return g_entityHooks; }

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
        if (g_textureHooks.setImagePath) g_textureHooks.setImagePath(arg(10));
      } else if (std::strncmp(line, "TEXDICTION", 10) == 0) {
        ScopedMemoryTag tag(MemoryTagName::kUserInterface);
        char name[64];
        std::snprintf(name, sizeof name, "%s", arg(11));
        if (g_textureHooks.addTexDictionary) g_textureHooks.addTexDictionary(name);
      } else if (std::strncmp(line, "COLFILE", 7) == 0 || std::strncmp(line, "MODELFILE", 9) == 0 ||
                 std::strncmp(line, "HIERFILE", 8) == 0) {
        // Accepted; their data comes with the streaming archive.
      } else if (std::strncmp(line, "IMGIDE", 6) == 0) {
        CFileLoader::LoadIDEimage(arg(7));
      } else if (std::strncmp(line, "SKY_DOME", 8) == 0) {
        ScopedMemoryTag tag(MemoryTagName::kSkyDome);
        char path[300];
        std::snprintf(path, sizeof path, "\\MODELS\\SKYDOME\\%s.nif", arg(9));
        if (g_skyHooks.loadSkyDome) g_skyHooks.loadSkyDome(path);
      }
    }
    FileClose(file);
  }
  if (g_entityHooks.placeDummiesOnGround) g_entityHooks.placeDummiesOnGround();
}
