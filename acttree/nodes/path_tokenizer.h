#pragma once
// Splits a path or a line into tokens at a small set of delimiters. The
// terminating zero always counts as a delimiter, and the position never
// moves past it.
#include <cstdint>

class PathTokenizer {
 public:
  static constexpr int kMaxDelimiters = 7;
  static constexpr int kStackSize = 10;

  // Position at the first character that is not a delimiter. Delimiters past
  // the seventh are ignored.
  void Init(const char* text, const char* delimiters);
  // The text at the position begins with `word` and a delimiter or the end
  // follows it.
  bool Matches(const char* word) const;
  bool MatchesNoCase(const char* word) const;
  // Copies from `from` up to `stop` or, when asked, a delimiter; always
  // terminated. Null when the token did not fit (size - 1 characters kept).
  char* CopyToken(const char* from, char* buffer, unsigned size, char stop,
                  bool stopAtDelimiters) const;
  void Next();
  void SkipTo(const char* word);
  // The current token as a number (0 when longer than 15 characters); the
  // position stays.
  int NextInt() const;
  float NextFloat() const;
  // A stack of ten saved positions; pushes beyond it and pops below it are
  // refused.
  bool PushPosition();
  bool PopPosition();

  const char* Position() const { return m_position; }
  bool AtEnd() const { return !m_position || *m_position == 0; }
  bool IsDelimiter(char c) const;

 private:
  const char* m_position = nullptr;
  char m_delimiters[kMaxDelimiters + 1] = {};
  const char* m_start = nullptr;
  int m_depth = 0;
  const char* m_stack[kStackSize] = {};
};
