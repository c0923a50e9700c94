/*
 * Reads compiled chunks from the build's folder and hands them, in order, to an ImgArchiveWriter
 * that produces the directory and image pair. The standard form gathers its chunks first and then
 * goes through the general writer.
 */
#include "tools/lib/script_archive_writer.h"

#include <fstream>
#include <iterator>

#include "tools/lib/img_archive_writer.h"

std::vector<uint8_t> CompiledScriptBytes(const std::string& name) {
  std::ifstream in(std::string(GAME_COMPILED_SCRIPTS_DIR) + "/" + name + ".lur", std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteScriptArchive(const std::string& root, const std::vector<ScriptArchiveItem>& items) {
  ImgArchiveWriter writer;
  for (const ScriptArchiveItem& item : items)
    if (!writer.AddItem(item.entryName, item.bytes)) return false;
  return writer.WriteFiles(root + "/Scripts/Scripts.DIR", root + "/Scripts/Scripts.IMG");
}

bool WriteStandardScriptArchive(const std::string& root, const std::string& mainSource,
                                const std::vector<std::string>& others) {
  std::vector<uint8_t> util = CompiledScriptBytes("util");
  std::vector<uint8_t> main = CompiledScriptBytes(mainSource);
  // CompiledScriptBytes gives an empty vector both for a file that will not open and for one with
  // no bytes, so either case stops here, before the archive is begun.
  if (util.empty() || main.empty()) return false;
  std::vector<ScriptArchiveItem> items{{"util.lur", util}, {"main.lur", main}};
  for (const std::string& name : others) {
    std::vector<uint8_t> bytes = CompiledScriptBytes(name);
    if (bytes.empty()) return false;
    items.push_back({name + ".lur", std::move(bytes)});
  }
  return WriteScriptArchive(root, items);
}
