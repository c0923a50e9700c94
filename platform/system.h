#pragma once
// Small system services: the error-box sink, the accessibility hot-key
// records and process exit. Each records what it was asked.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

// Error boxes: written to stderr and recorded; the headless answer is OK (1).
struct ErrorBoxRecord {
  WindowHandle owner = 0;
  std::u16string text;
  std::u16string title;
  uint32_t flags = 0;
};
constexpr uint32_t kMbOk = 0;
int ShowMessageBox(WindowHandle owner, const std::u16string& text, const std::u16string& title,
                   uint32_t flags);
std::vector<ErrorBoxRecord> ErrorBoxes();
void ClearErrorBoxes();
// A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string ToUtf8(const std::u16string& text);
// At most maxChars UTF-16 units (a pair is never split); each invalid,
// overlong or truncated sequence becomes one U+FFFD.
std::u16string FromUtf8(const std::string& text, size_t maxChars = 0x7FFFFFFF);

// Accessibility features (sticky, toggle and filter keys). Only the size and
// flag words matter to the game; the rest is carried unchanged.
struct StickyKeys { uint32_t cbSize = 0; uint32_t dwFlags = 0; };
struct ToggleKeys { uint32_t cbSize = 0; uint32_t dwFlags = 0; };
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
namespace accessibility {
// The system's current values (tests set them) and the calls made.
void SetSystemFlags(uint32_t sticky, uint32_t toggle, uint32_t filter);
void SystemFlags(uint32_t* sticky, uint32_t* toggle, uint32_t* filter);
std::vector<std::string> Calls();
void Reset();
}  // namespace accessibility

// Process exit. A test can install a handler (which may throw to unwind back
// to the test); without one the process exits.
[[noreturn]] void ExitProcess(int code);
void SetExitHandler(std::function<void(int)> handler);
std::vector<int> ExitCalls();
void ClearExitCalls();

}  // namespace plat
