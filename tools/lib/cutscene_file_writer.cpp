/*
 * Builds three cutscene files in memory: the binary container, the subtitle text and the name
 * list. The container has no chunk count, so its chunks simply run to the end of the data.
 */
#include "tools/lib/cutscene_file_writer.h"

#include <cstring>

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Writes exactly width bytes, cutting longer text and zero-filling shorter text. Text that fills
// the field gets no terminator.
void PutField(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
}  // namespace

std::vector<uint8_t> BuildCutsceneFile(const std::vector<std::string>& names,
                                       const std::vector<CutsceneChunkSpec>& chunks) {
  std::vector<uint8_t> out;
  Put32(out, static_cast<uint32_t>(names.size()));
  for (const std::string& n : names) PutField(out, n, 64);
  for (const CutsceneChunkSpec& c : chunks) {
    // A three-letter tag gets its closing zero from the padding.
    PutField(out, c.tag, 4);
    PutField(out, c.name, 64);
    Put32(out, static_cast<uint32_t>(c.bytes.size()));
    out.insert(out.end(), c.bytes.begin(), c.bytes.end());
  }
  return out;
}

std::string BuildCutsceneSubtitles(const std::vector<CutsceneSubtitleSpec>& subtitles) {
  std::string text = "subtitles\n";
  // Frames 10 to 50 with key "A" give "{10}{50}A".
  for (const CutsceneSubtitleSpec& s : subtitles)
    text +=
        "{" + std::to_string(s.startFrame) + "}{" + std::to_string(s.endFrame) + "}" + s.key + "\n";
  return text;
}

std::string BuildCutsceneNames(const std::vector<std::string>& names) {
  std::string text = std::to_string(names.size()) + "\n";
  for (const std::string& n : names) text += n + "\n";
  return text;
}
