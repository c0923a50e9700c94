// The script archive's framing over arbitrary bytes: the directory and the
// chunk read behind a name, then the compiled-chunk signature check. The VM
// itself trusts compiled chunks, so fuzzed bytes that pass the signature are
// not handed to its loader here.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

extern "C" {
#include <lua.h>
}

#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "script/script_mgr.h"

namespace {
const std::string& FuzzRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/script_archive_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/script_archive_fuzz_failed");
    if (made) {
      std::filesystem::create_directories(*kept + "/Scripts");
      std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
    }
    return kept;
  }();
  return *root;
}

void WriteRaw(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    plat::SetDataRoot(FuzzRoot());
    return true;
  }();
  (void)once;
  if (size < 2) return 0;
  // First two bytes: how many of the rest form the directory.
  size_t dirBytes = static_cast<size_t>(data[0] | (data[1] << 8));
  data += 2;
  size -= 2;
  if (dirBytes > size) dirBytes = size;
  WriteRaw(FuzzRoot() + "/Scripts/Scripts.DIR", data, dirBytes);
  WriteRaw(FuzzRoot() + "/Scripts/Scripts.IMG", data + dirBytes, size - dirBytes);

  CloseScriptDirectory();
  OpenScriptDirectory();
  const char* names[] = {"main.lua", "util.lua", "Scripts\\\\main.lua", "x.lua", "main.LUA"};
  for (const char* name : names) {
    char entry[64];
    const uint8_t* bytes = nullptr;
    size_t got = 0;
    const bool read = ReadScriptChunk(name, &bytes, &got, entry, sizeof entry);
    if (read && (!bytes || got == 0 || got > kScriptFileBufferSize)) __builtin_trap();
    if (!read && got != 0) __builtin_trap();
    if (read) {
      volatile uint8_t sum = 0;
      for (size_t i = 0; i < got; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
      const bool compiled = got >= 4 && std::memcmp(bytes, LUA_SIGNATURE, 4) == 0;
      (void)compiled;
    }
  }
  CloseScriptDirectory();
  plat::ClearLog();
  return 0;
}
