// The English lesson's word judging: a word that no list holds judged
// against 10, 30 and 70 words to find (every list walked), beside a lookup
// in a std::unordered_set of the same words; and the high-score section's
// write and read beside a memcpy of its 1,004 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "minigames/classes/class_english.h"
#include "minigames/framework/high_scores.h"

namespace {

EnglishWord MakeWord(int i) {
  EnglishWord w;
  const char16_t base[] = u"ABCDEFGH";
  for (int k = 0; k < 6; ++k) w.letters[k] = base[(i + k * 3) % 8];
  w.letters[6] = static_cast<char16_t>(u'A' + i % 26);
  w.letters[7] = static_cast<char16_t>(u'A' + i / 26);
  return w;
}

void BM_EnglishJudgeWord(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<EnglishWord> words;
  for (int i = 0; i < n; ++i) words.push_back(MakeWord(i));
  static ClassEnglish lesson;
  lesson.SetWords(words.data(), n, nullptr, 0, nullptr, 0);
  EnglishWord miss;
  miss.letters[0] = u'Z';
  for (auto _ : state) benchmark::DoNotOptimize(lesson.JudgeWord(miss));
}
BENCHMARK(BM_EnglishJudgeWord)->Arg(10)->Arg(30)->Arg(70);

void BM_EnglishJudgeUnorderedSet(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unordered_set<std::u16string> words;
  for (int i = 0; i < n; ++i) words.insert(std::u16string(MakeWord(i).letters));
  const std::u16string miss = u"Z";
  for (auto _ : state) benchmark::DoNotOptimize(words.count(miss));
}
BENCHMARK(BM_EnglishJudgeUnorderedSet)->Arg(10)->Arg(30)->Arg(70);

void BM_HighScoreSectionWriteRead(benchmark::State& state) {
  ResetHighScoreTable();
  std::vector<uint8_t> section(kHighScoreSectionSize);
  for (auto _ : state) {
    WriteMinigameSaveData(section.data());
    benchmark::DoNotOptimize(ReadMinigameSaveData(section.data()));
  }
}
BENCHMARK(BM_HighScoreSectionWriteRead);

void BM_HighScoreSectionMemcpy(benchmark::State& state) {
  std::vector<uint8_t> a(kHighScoreSectionSize, 1), b(kHighScoreSectionSize);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    std::memcpy(a.data(), b.data(), b.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HighScoreSectionMemcpy);

}  // namespace
