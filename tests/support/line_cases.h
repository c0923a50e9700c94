#pragma once
// Text line cases shared by every line reader: the bytes, the buffer size and
// the lines expected before the reader reports the end.
#include <string>
#include <vector>

struct LineCase {
  const char* label;
  std::string bytes;
  unsigned bufferSize;
  std::vector<std::string> lines;
};

inline const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"CR LF CR LF keeps the empty line", "a\r\n\r\nb", 64, {"a", "", "b"}},
      {"LF LF is one line end", "a\n\nb", 64, {"a", "b"}},
      {"LF CR is one line end", "a\n\rb", 64, {"a", "b"}},
      {"CR CR is one line end", "a\r\rb", 64, {"a", "b"}},
      {"no final line end", "abc", 64, {"abc"}},
      {"final line end", "abc\n", 64, {"abc"}},
      {"empty data", "", 64, {}},
      {"lone line end", "\n", 64, {""}},
      {"long line in pieces", "0123456789\nx", 4, {"012", "345", "678", "9", "x"}},
      {"line exactly filling the buffer", "abc\r\ndef", 4, {"abc", "", "def"}},
      {"three CR LF empties", "\r\n\r\n\r\n", 64, {"", "", ""}},
  };
  return cases;
}
