// The fonts.bin reader over arbitrary bytes, then the text pipeline over a
// text taken from the input's tail: measuring, expansion, layout, queueing
// and drawing with whatever metrics the input gave.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/font.h"
#include "frontend/text_database.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  if (size < 2) return 0;
  const size_t split = size_t{data[0]} * size / 256;
  CTextFont::ReadFontsBin(data + 1, split > 1 ? split - 1 : 0);
  const size_t units = (size - split) / 2;
  std::vector<char16_t> text(units + 1, 0);
  if (units) std::memcpy(text.data(), data + split, units * 2);
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(data[1] & 3);
  CTextFont::SetFlag(kTextOutline, data[1] & 4);
  CTextFont::SetShadow(static_cast<int16_t>(data[1] >> 4), CColourRGBA{0, 0, 0, 255});
  (void)CTextFont::GetStringWidth(text.data(), true);
  CTextFont::PushNumberParam(static_cast<float>(data[1]) * 1e6f);
  CTextFont::PushStringParam(text.data());
  char16_t expanded[300];
  CTextFont::ExpandText(expanded, 300, text.data());
  CTextFont::PrintString(40.0f, 40.0f, expanded);
  CTextFont::PrintString(600.0f, 40.0f, text.data());
  CTextFont::DrawQueuedText();
  CTextFont::ResetForFrame();
  return 0;
}
