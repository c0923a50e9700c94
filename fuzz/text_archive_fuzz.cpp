// The text archive reader over arbitrary bytes held in memory. The first
// bytes choose a sequence of reads; the rest is the archive text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/text_archive.h"
#include "platform/log.h"

namespace {
// Case 9 below hands this to LoadObject. Its Load makes four keyed reads and then a nested
// LoadObject, so those reads run from inside a section; the values read are thrown away.
struct Probe : IArchivable {
  void Load(Archive& a) override {
    int32_t i;
    float f;
    char s[16];
    bool b;
    a.ReadInt(&i, "I");
    a.ReadFloat(&f, "F");
    a.ReadString(s, sizeof s, "S");
    a.ReadBool(&b, "B");
    a.LoadObject(nullptr, "N");
  }
  void Save(Archive&) override {}
};

// The index is masked to three bits, so this table must keep eight entries.
const char* const kKeys[] = {"I", "F", "S", "B", "N", "BEGIN", "END", ""};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  // The first eight bytes are the ops. A shorter input would be read past its end, and size - 8
  // would wrap round.
  if (size < 8) return 0;
  const uint8_t* ops = data;
  TextFileArchive* a = OpenMemoryArchive(data + 8, static_cast<uint32_t>(size - 8));
  if (!a) return 0;
  a->SetSeparators(" ,\t\r\n");
  a->SetCommentsEnabled(ops[0] & 1);
  Probe probe;
  for (int step = 0; step < 512; ++step) {
    // The eight ops repeat, mixed with the step so that each pass differs. With ops[0] at 0, step
    // 0 gives op 0 and case 0; step 8 gives op 8 and case (8 + 1) % 18 = 9.
    uint8_t op = ops[step % 8] ^ static_cast<uint8_t>(step);
    const char* key = kKeys[(op >> 4) & 7];
    int16_t s4[4];
    uint8_t b4[4];
    ArchiveColour colour;
    char text[24];
    int32_t i;
    uint32_t u;
    float f;
    bool b;
    CMatrix m;
    CVector v;
    switch ((op + step / 8) % 18) {
      case 0:
        a->ReadInt(&i, key);
        break;
      case 1:
        a->ReadUnsigned(&u, key);
        break;
      case 2:
        a->ReadFloat(&f, key);
        break;
      case 3:
        a->ReadShort4(s4, key);
        break;
      case 4:
        a->ReadBytes4(b4, key);
        break;
      case 5:
        a->ReadColour(&colour, key);
        break;
      case 6:
        // The size runs from 1 to 24, never 0 and never past text: op 47 gives 1 + 23 = 24.
        a->ReadString(text, 1 + op % sizeof text, key);
        break;
      case 7:
        a->ReadBool(&b, key);
        break;
      case 8:
        a->LoadObject(nullptr, key);
        break;
      case 9:
        a->LoadObject(&probe, key);
        break;
      case 10:
        a->ReadToken(text, 1 + op % sizeof text);
        break;
      case 11:
        a->ReadTokenInt(&i);
        break;
      case 12:
        a->ReadTokenFloat(&f);
        break;
      case 13:
        a->SkipBlock();
        break;
      case 14:
        a->EndReadBlock();
        break;
      case 15:
        // An even op passes null in place of the matrix.
        a->ReadMatrix(op & 1 ? &m : nullptr, key);
        break;
      case 16:
        a->ReadVector(&v, key);
        break;
      default:
        // Only 17 is left to land here; the two shorts go into the four-short buffer.
        a->ReadShort2(s4, key);
        break;
    }
  }
  CloseFileArchive(a);
  return 0;
}
