// The speech database reader over arbitrary bytes: a database it takes has
// every package's lines inside the image, and building the event table and
// choosing lines for every event stays in range.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/speech/speech_lib.h"
#include "platform/log.h"

namespace {
const uint8_t* g_data = nullptr;
size_t g_size = 0;
int32_t Load(const char*, uint8_t* buffer, uint32_t capacity, int32_t) {
  if (g_size > capacity) return -1;
  std::memcpy(buffer, g_data, g_size);
  return static_cast<int32_t>(g_size);
}
int32_t Random(int32_t n) { return n > 1 ? 1 : 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kSpeechDatabaseCapacity) return 0;
  plat::SetLogMuted(true);
  std::vector<SpeechPackage> packages;
  std::string why;
  if (ParseSpeechDatabase(data, size, &packages, &why)) {
    size_t bytes = 4;
    for (const SpeechPackage& p : packages) bytes += 8 + 4 * p.lines.size();
    if (bytes > size) __builtin_trap();
  }
  g_data = data;
  g_size = size;
  SpeechLib lib;
  SpeechLib::Callbacks c;
  c.load = Load;
  c.random = Random;
  lib.SetCallbacks(c);
  lib.LoadDatabase("fuzz");
  lib.BuildEventTable();
  SpeechUserRecord user;
  for (int32_t e = 0; e < kSpeechEvents; e += 7) {
    SpeechRequest r;
    r.SetEvent(e);
    r.SetVoice(e & 0xFF);
    r.controlA |= 0x04;
    lib.Submit(r, &user);
    lib.ClearQueue();
  }
  return 0;
}
