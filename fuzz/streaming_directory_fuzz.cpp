// The streaming table's directory loader over arbitrary directory bytes, with
// the image size taken from the input: no entry is registered outside its
// image or larger than an item may be, and the streaming buffer stays
// affordable.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/cd_stream.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// Never destroyed, so the exit handler can still remove the folder.
const std::string& FuzzRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/streaming_directory_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/streaming_directory_fuzz_failed");
    if (made) std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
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
    std::filesystem::create_directories(FuzzRoot() + "/Stream");
    WriteRaw(FuzzRoot() + "/Stream/world.img", nullptr, 0);
    (void)truncate((FuzzRoot() + "/Stream/world.img").c_str(), 2048);
    CdStreamInit(2, CdStreamMode::Synchronous);
    CdStreamAddImage("Stream/world.img");
    return true;
  }();
  (void)once;
  uint32_t imageSectors = 0;
  for (int i = 0; i < 3 && size; ++i, ++data, --size) imageSectors |= uint32_t{*data} << (8 * i);
  imageSectors %= 1u << 20;  // a sparse image of up to 2 GiB
  if (truncate((FuzzRoot() + "/Stream/world.img").c_str(), off_t{imageSectors} * 2048) != 0)
    return 0;
  WriteRaw(FuzzRoot() + "/Stream/world.dir", data, size);

  CStreaming::ResetState();
  CStreaming::Init();
  if (CStreaming::GetLargestItemSectors() > kStreamMaxItemSectors) __builtin_trap();
  for (int32_t id = 0; id < kStreamIdEnd; ++id) {
    const CStreamingInfo* info = CStreaming::GetInfo(id);
    if (!info || info->size == 0) continue;
    if (info->size > kStreamMaxItemSectors) __builtin_trap();
    if (uint64_t{info->position} + info->size > imageSectors) __builtin_trap();
  }
  CStreaming::Shutdown();
  CStreaming::ResetState();
  plat::ClearLog();
  return 0;
}
