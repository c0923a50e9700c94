// The text table reader over arbitrary bytes: the first byte chooses a lent
// buffer (of a size from the second) or an owned one; every entry's text is
// then read out as the renderer would.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/text_database.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  if (size < 2) return 0;
  const bool lend = data[0] & 1;
  std::vector<uint8_t> lent(size_t{data[1]} * 64);
  CTextTable table(1);
  if (!table.ReadBytes(data + 2, size - 2, lend ? lent.data() : nullptr,
                       static_cast<uint32_t>(lent.size())))
    return 0;
  char16_t out[256];
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const TextEntry& e = table.Entries()[i];
    TextValueToWide(e.text, out, 256);
    if (e.text && e.text[0] != kMarkedUtf8) (void)WideStrLen(e.text);
    (void)table.FindByHash(e.key);
  }
  (void)table.FindByName("KEY");
  return 0;
}
