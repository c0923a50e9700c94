/*
 * Walks a position through a zero-terminated text without copying it, so the text must outlive the
 * tokenizer. Init places the position on the first token, and Next moves it to the following one.
 * The matching and number calls look at the current token and leave the position alone.
 */
#include "acttree/nodes/path_tokenizer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

bool PathTokenizer::IsDelimiter(char c) const {
  if (c == 0) return true;
  for (int i = 0; i < kMaxDelimiters && m_delimiters[i]; ++i)
    if (m_delimiters[i] == c) return true;
  return false;
}

void PathTokenizer::Init(const char* text, const char* delimiters) {
  m_position = m_start = text ? text : "";
  m_depth = 0;
  std::memset(m_delimiters, 0, sizeof(m_delimiters));
  if (delimiters)
    for (int i = 0; i < kMaxDelimiters && delimiters[i]; ++i) m_delimiters[i] = delimiters[i];
  while (*m_position && IsDelimiter(*m_position)) ++m_position;
}

bool PathTokenizer::Matches(const char* word) const {
  if (!word || !m_position) return false;
  const size_t n = std::strlen(word);
  // Equal first n characters mean that the text has not ended before n, so this read stays inside
  // it. With '/' as delimiter, "run" matches "run/fast" but "ru" does not.
  return std::strncmp(m_position, word, n) == 0 && IsDelimiter(m_position[n]);
}

bool PathTokenizer::MatchesNoCase(const char* word) const {
  if (!word || !m_position) return false;
  size_t i = 0;
  for (; word[i]; ++i) {
    if (!m_position[i]) return false;
    if (std::tolower(static_cast<unsigned char>(word[i])) !=
        std::tolower(static_cast<unsigned char>(m_position[i])))
      return false;
  }
  return IsDelimiter(m_position[i]);
}

char* PathTokenizer::CopyToken(const char* from, char* buffer, unsigned size, char stop,
                               bool stopAtDelimiters) const {
  if (!buffer || size == 0) return nullptr;
  if (!from) {
    buffer[0] = 0;
    return buffer;
  }
  unsigned n = 0;
  while (from[n] && from[n] != stop && !(stopAtDelimiters && IsDelimiter(from[n]))) {
    // Keeps one byte for the terminator: a 16-byte buffer takes 15 characters.
    if (n + 1 >= size) {
      std::memcpy(buffer, from, size - 1);
      buffer[size - 1] = 0;
      return nullptr;
    }
    ++n;
  }
  std::memcpy(buffer, from, n);
  buffer[n] = 0;
  return buffer;
}

void PathTokenizer::Next() {
  if (!m_position) return;
  while (*m_position && !IsDelimiter(*m_position)) ++m_position;
  while (*m_position && IsDelimiter(*m_position)) ++m_position;
}

void PathTokenizer::SkipTo(const char* word) {
  while (!AtEnd() && !Matches(word)) Next();
}

int PathTokenizer::NextInt() const {
  char token[16];
  // A token that does not fit gives 0, not the value of its first 15 characters.
  if (!CopyToken(m_position, token, sizeof(token), 0, true)) return 0;
  return std::atoi(token);
}

float PathTokenizer::NextFloat() const {
  char token[16];
  if (!CopyToken(m_position, token, sizeof(token), 0, true)) return 0.0f;
  return std::strtof(token, nullptr);
}

bool PathTokenizer::PushPosition() {
  if (m_depth >= kStackSize) return false;
  // Saved positions last until the next Init, which empties the stack.
  m_stack[m_depth++] = m_position;
  return true;
}

bool PathTokenizer::PopPosition() {
  if (m_depth <= 0) return false;
  m_position = m_stack[--m_depth];
  return true;
}
