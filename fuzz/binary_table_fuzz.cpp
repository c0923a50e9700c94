// The .htb reader over arbitrary bytes: every entry's record is loaded and
// read to the end of the file, so a record outside the data is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/binary_table.h"
#include "platform/log.h"

namespace {
struct Reader : IArchivableBin {
  uint32_t sum = 0;
  void LoadBinary(HtbArchive& a) override {
    const uint8_t* r = a.GetRecord();
    for (uint32_t i = 0; i < a.GetRecordSize(); ++i) sum += r[i];
    uint8_t b[8];
    a.ReadRecord(a.GetRecordSize() / 2, b, sizeof b);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  if (size >= kSharedFileBufferSize) return 0;
  HtbArchive* a = LoadHtbArchiveFromMemory(data, static_cast<uint32_t>(size));
  if (!a) return 0;
  Reader reader;
  for (uint32_t i = 0; i < a->GetEntryCount() && i < 64; ++i) {
    char name[23];
    memcpy(name, data + kHtbHeaderSize + i * kHtbEntrySize, 22);
    name[22] = 0;
    a->LoadRecord(&reader, name);
  }
  a->LoadRecord(&reader, "missing");
  DeleteHtbArchive(a);
  return 0;
}
