#include "platform/system.h"
#include "platform/system_control.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat {
namespace {
std::mutex g_mutex;
std::vector<ErrorBoxRecord> g_boxes;
// The records start with their size filled in, because a Get copies the whole record over the
// caller's, cbSize included.
StickyKeys g_sticky{sizeof(StickyKeys), 0};
ToggleKeys g_toggle{sizeof(ToggleKeys), 0};
FilterKeys g_filter{sizeof(FilterKeys), 0};
std::vector<std::string> g_accCalls;
std::function<void(int)> g_exitHandler;
std::vector<int> g_exitCalls;
}  // namespace

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  // This is only a first guess: a unit outside ASCII takes two or three bytes and the string grows
  // as needed.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a high surrogate followed by a low one is a character; a lone
      // half has no UTF-8 form and becomes the replacement character.
      if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Each half carries ten bits. For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Strict decoding: overlong forms, encoded surrogates and values past U+10FFFF
// are refused, so no byte trick can smuggle in a '/', '.' or NUL. Each broken
// sequence becomes one U+FFFD and decoding resumes at the first byte that did
// not fit it.
std::u16string FromUtf8(const std::string& text, size_t maxChars) {
  std::u16string out;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && out.size() < maxChars) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t c = 0;
    // Narrowing the second byte is enough to refuse bad values early: after E0 a byte below A0
    // would be overlong, after ED one above 9F a surrogate, after F0 one below 90 overlong, and
    // after F4 one above 8F past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, so they fall to the last branch with the
    // stray continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    // On a break, k is the number of bytes that did fit. E2 82 41 stops with k = 2, so one U+FFFD
    // is written and the 41 is then read as 'A'.
    size_t k = 1;
    for (; k < len; ++k) {
      if (i + k >= n) break;
      const unsigned char u = static_cast<unsigned char>(text[i + k]);
      if (u < lo || u > hi) break;
      // The narrowed range applies to the second byte alone; later ones may be anything from 80 to
      // BF.
      lo = 0x80;
      hi = 0xBF;
      c = (c << 6) | (u & 0x3F);
    }
    if (k < len) {
      out += u'\xFFFD';
      i += k;
      continue;
    }
    if (c >= 0x10000) {
      // With room for one unit only, decoding ends here, so the result can be one unit shorter
      // than maxChars.
      if (out.size() + 2 > maxChars) break;
      i += len;
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      i += len;
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

int ShowMessageBox(WindowHandle owner, const std::u16string& text, const std::u16string& title,
                   uint32_t flags) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_boxes.push_back({owner, text, title, flags});
  fprintf(stderr, "[%s] %s\n", ToUtf8(title).c_str(), ToUtf8(text).c_str());
  return 1;
}

std::vector<ErrorBoxRecord> ErrorBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_boxes;
}

void ClearErrorBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_boxes.clear();
}

// The call is noted before the size is checked, so refused calls show up in Calls() too. A refused
// Set leaves the held record as it was.
#define ACCESS_PAIR(Type, var, name)                                    \
  bool Get##Type(Type* out) {                                           \
    std::lock_guard<std::mutex> lock(g_mutex);                          \
    g_accCalls.push_back("get:" name);                                  \
    if (!out || out->cbSize != sizeof(Type)) return false;              \
    *out = var;                                                         \
    return true;                                                        \
  }                                                                     \
  bool Set##Type(const Type& in) {                                      \
    std::lock_guard<std::mutex> lock(g_mutex);                          \
    g_accCalls.push_back("set:" name ":" + std::to_string(in.dwFlags)); \
    if (in.cbSize != sizeof(Type)) return false;                        \
    var = in;                                                           \
    return true;                                                        \
  }
ACCESS_PAIR(StickyKeys, g_sticky, "sticky")
ACCESS_PAIR(ToggleKeys, g_toggle, "toggle")
ACCESS_PAIR(FilterKeys, g_filter, "filter")
#undef ACCESS_PAIR

namespace accessibility {
// Changes only the flag words and is not noted in Calls(), which therefore lists just the Get and
// Set requests.
void SetSystemFlags(uint32_t sticky, uint32_t toggle, uint32_t filter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sticky.dwFlags = sticky;
  g_toggle.dwFlags = toggle;
  g_filter.dwFlags = filter;
}
void SystemFlags(uint32_t* sticky, uint32_t* toggle, uint32_t* filter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (sticky) *sticky = g_sticky.dwFlags;
  if (toggle) *toggle = g_toggle.dwFlags;
  if (filter) *filter = g_filter.dwFlags;
}
std::vector<std::string> Calls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_accCalls;
}
void Reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sticky = {sizeof(StickyKeys), 0};
  g_toggle = {sizeof(ToggleKeys), 0};
  // Value-initialising clears the four times as well but leaves cbSize 0, so the size has to be
  // put back.
  g_filter = FilterKeys{};
  g_filter.cbSize = sizeof(FilterKeys);
  g_accCalls.clear();
}
}  // namespace accessibility

void ExitProgram(int code) {
  // The handler is copied and run after the lock is released: it may call ExitCalls, which would
  // deadlock on this mutex, or throw.
  std::function<void(int)> handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_exitCalls.push_back(code);
    handler = g_exitHandler;
  }
  // Only a handler that throws prevents the exit; one that returns lets the process end below.
  if (handler) handler(code);
  std::fflush(nullptr);
  std::exit(code);
}

void SetExitHandler(std::function<void(int)> handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_exitHandler = std::move(handler);
}

std::vector<int> ExitCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_exitCalls;
}

void ClearExitCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_exitCalls.clear();
}
}  // namespace plat
