#pragma once
// Writes a cutscene's files: the one-file form (a u32 name count, 64-byte
// zero-padded names, then chunks {4-byte tag with its zero, 64-byte name,
// u32 size, bytes}), subtitle text ("{start}{end}key" lines after a first
// line that readers skip) and the ".INF" name list.
#include <cstdint>
#include <string>
#include <vector>

struct CutsceneChunkSpec {
  std::string tag;  // "SUB", "HXD", "MXD" or "DAT"
  std::string name;
  std::vector<uint8_t> bytes;
};

struct CutsceneSubtitleSpec {
  int32_t startFrame = 0;
  int32_t endFrame = 0;
  std::string key;
};

std::vector<uint8_t> BuildCutsceneFile(const std::vector<std::string>& names,
                                       const std::vector<CutsceneChunkSpec>& chunks);
std::string BuildCutsceneSubtitles(const std::vector<CutsceneSubtitleSpec>& subtitles);
std::string BuildCutsceneNames(const std::vector<std::string>& names);
