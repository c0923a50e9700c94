// The English lesson's word lists over arbitrary texts: each key's text is
// the next slice of the input. A list never holds more than its limit, no
// word more than eight letters, and the lesson built from them keeps its
// letter set within the tiles.
#include <cstdint>
#include <vector>

#include "minigames/classes/class_english.h"
#include "platform/log.h"

namespace {
struct Source {
  const uint8_t* data;
  size_t size;
  size_t at;
  std::vector<char16_t> text;
};

const char16_t* Next(const char*, void* context) {
  auto* s = static_cast<Source*>(context);
  if (s->at >= s->size) return nullptr;
  const size_t n = s->data[s->at++] % 24;
  s->text.clear();
  for (size_t i = 0; i < n && s->at + 1 < s->size; ++i, s->at += 2)
    s->text.push_back(static_cast<char16_t>(s->data[s->at] | s->data[s->at + 1] << 8));
  s->text.push_back(0);
  return s->text.data();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (plat::SetLogMuted(true), true);
  (void)muted;
  if (size > 65536) return 0;
  Source source{data, size, 0, {}};
  static EnglishWord find[kEnglishMaxWords], bad[kEnglishMaxBadWords],
      shortList[kEnglishMaxShortWords];
  const int32_t f = ReadEnglishWordList("F", "F", find, kEnglishMaxWords, Next, &source);
  const int32_t b = ReadEnglishWordList("B", "B", bad, kEnglishMaxBadWords, Next, &source);
  const int32_t s = ReadEnglishWordList("S", "S", shortList, kEnglishMaxShortWords, Next, &source);
  if (f < 0 || f > kEnglishMaxWords || b < 0 || b > kEnglishMaxBadWords || s < 0 ||
      s > kEnglishMaxShortWords)
    __builtin_trap();
  for (int32_t i = 0; i < f; ++i)
    if (find[i].Length() > kEnglishWordLetters) __builtin_trap();
  static ClassEnglish lesson;
  lesson.SetWords(find, f, bad, b, shortList, s);
  if (lesson.tileCount > kEnglishWordLetters) __builtin_trap();
  for (int32_t k = 0; k < 12; ++k) {
    lesson.CursorNext();
    lesson.Pick();
  }
  lesson.Submit();
  if (lesson.wordLength != 0 || lesson.FoundLetters() > lesson.AllLetters()) __builtin_trap();
  return 0;
}
