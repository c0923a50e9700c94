#pragma once
// Small system services: the error-box sink, the accessibility hot-key
// records and process exit. Each records what it was asked (see
// system_control.h); every call is thread-safe.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

// Error boxes: headless, written to stderr and recorded, answered OK (1) at
// once.
struct ErrorBoxRecord {
  WindowHandle owner = 0;
  std::u16string text;
  std::u16string title;
  uint32_t flags = 0;
};
constexpr uint32_t kMbOk = 0;
int ShowMessageBox(WindowHandle owner, const std::u16string& text, const std::u16string& title,
                   uint32_t flags);
// A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string ToUtf8(const std::u16string& text);
// At most maxChars UTF-16 units (a pair is never split); each invalid,
// overlong or truncated sequence becomes one U+FFFD.
std::u16string FromUtf8(const std::string& text, size_t maxChars = 0x7FFFFFFF);

// Accessibility features (sticky, toggle and filter keys). Only the size and
// flag words matter to the game; the rest is carried unchanged.
struct StickyKeys {
  uint32_t cbSize = 0;
  uint32_t dwFlags = 0;
};
struct ToggleKeys {
  uint32_t cbSize = 0;
  uint32_t dwFlags = 0;
};
struct FilterKeys {
  uint32_t cbSize = 0;
  uint32_t dwFlags = 0;
  uint32_t iWaitMSec = 0, iDelayMSec = 0, iRepeatMSec = 0, iBounceMSec = 0;
};
// Reads fail (false) when cbSize is not the record's size.
bool GetStickyKeys(StickyKeys* out);
bool GetToggleKeys(ToggleKeys* out);
bool GetFilterKeys(FilterKeys* out);
bool SetStickyKeys(const StickyKeys& in);
bool SetToggleKeys(const ToggleKeys& in);
bool SetFilterKeys(const FilterKeys& in);

// Ends the process, or runs the handler a test installed.
[[noreturn]] void ExitProgram(int code);

}  // namespace plat
