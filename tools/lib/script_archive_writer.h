#pragma once
// The script archive: compiled chunks packed as "<name>.lur" entries into
// Scripts/Scripts.DIR and Scripts/Scripts.IMG. The chunks come from the
// build's luac5.1 output (tools/scripts/*.lua).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The compiled bytes of tools/scripts/<name>.lua; empty when missing.
std::vector<uint8_t> CompiledScriptBytes(const std::string& name);

struct ScriptArchiveItem {
  std::string entryName;  // e.g. "main.lur"
  std::vector<uint8_t> bytes;
};

// Writes <root>/Scripts/Scripts.DIR and .IMG holding the items in order.
bool WriteScriptArchive(const std::string& root, const std::vector<ScriptArchiveItem>& items);
// The usual pair: util.lur from util.lua and main.lur from `mainSource`;
// then each of `others` under its own name.
bool WriteStandardScriptArchive(const std::string& root, const std::string& mainSource,
                                const std::vector<std::string>& others = {});
