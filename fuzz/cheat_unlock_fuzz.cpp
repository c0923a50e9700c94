// The cheat unlock list reader (config\cht_move.txt, config\cht_wrst.txt) over
// arbitrary bytes: every name it gives lies inside the text, no name passes
// 255 bytes, and the line numbers count up from 0.
#include <cstdint>
#include <string_view>

#include "gameplay/cheat_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int32_t expected = 0;
  CheatCodeManager::ReadUnlockList(text, [&](std::string_view name, int32_t line) {
    if (line != expected++) __builtin_trap();
    if (name.size() > kCheatLineBytes - 1) __builtin_trap();
    if (!name.empty() &&
        (name.data() < text.data() || name.data() + name.size() > text.data() + text.size()))
      __builtin_trap();
    if (name == "Level") __builtin_trap();
  });
  return 0;
}
