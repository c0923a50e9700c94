/*
 * Answers what display set-ups can be chosen and carries a chosen one into the settings store.
 * GetChoices joins the stored values with the built-in lists, or with the lists given to
 * SetOfferedChoices. Queue keeps one change, a later one replacing it, until ApplyPendingChange
 * checks it, hands it to the mode setter and stores it; SetShadowLevel stores without the queue.
 * All of them share g_state, which has no lock.
 */
#include "app/core/display_choices.h"
#include "app/core/display_choices_test_control.h"

#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/settings.h"

namespace display {
namespace {
// The first mode is always offered; the others are the common desktop modes.
constexpr int32_t kModes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 720},
                                 {1280, 960},  {1280, 1024}, {1366, 768}, {1600, 900},
                                 {1680, 1050}, {1920, 1080}, {1920, 1200}};
constexpr int32_t kAntiAlias[] = {1, 2, 4, 8};
// The GL back end has no pixel-shader instruction limit to report: it counts
// as an adapter with the highest shadow level.
constexpr int32_t kPixelShaderSlots = 4096;

// startRead marks that shadowAtStart has been taken; it is read once and then kept, whatever is
// stored later.
struct State {
  ModeSetter setter = nullptr;
  bool offeredSet = false;
  DisplayChoices offered;
  DisplayChoice pending;
  bool hasPending = false;
  bool startRead = false;
  int32_t shadowAtStart = 0;
};
State g_state;

// The renderer reads the same values with the same ranges and defaults.
int32_t Read(const char* key, int32_t fallback, int32_t lo, int32_t hi) {
  const std::optional<int64_t> v = plat::settings::GetInt(std::string("user/Display/") + key);
  if (!v) return fallback;
  if (*v < lo || *v > hi) {
    plat::Log("display settings: %s=%lld out of range %d-%d, using %d", key, (long long)*v, lo, hi,
              fallback);
    return fallback;
  }
  return int32_t(*v);
}

int32_t ReadShadows() { return Read("Shadows", 0, 0, 3); }

DisplayChoice ReadCurrent() {
  DisplayChoice c;
  c.width = Read("Width", 1280, 0, 16384);
  c.height = Read("Height", 720, 0, 16384);
  c.windowed = uint8_t(Read("Windowed", 1, 0, 1));
  const int32_t antiAlias = Read("AntiAlias", 0, 0, 16);
  // A stored 0 means no multisampling, which callers see as a count of 1.
  c.antiAlias = antiAlias < 1 ? 1 : antiAlias;
  c.vsync = uint8_t(Read("VSync", 0, 0, 1));
  c.shadowLevel = ReadShadows();
  return c;
}

void Store(const char* key, int64_t value) {
  plat::settings::SetInt(std::string("user/Display/") + key, value);
}
}  // namespace

bool GetChoices(DisplayChoices* out) {
  if (!out) return false;
  *out = DisplayChoices{};
  out->current = ReadCurrent();
  if (!g_state.startRead) {
    g_state.shadowAtStart = out->current.shadowLevel;
    g_state.startRead = true;
  }
  if (g_state.offeredSet) {
    // Set aside because the next assignment overwrites the whole struct, and the offered lists
    // must not replace the settings in force.
    const DisplayChoice current = out->current;
    *out = g_state.offered;
    out->current = current;
  } else {
    for (const auto& m : kModes) {
      out->modes[out->modeCount][0] = m[0];
      out->modes[out->modeCount][1] = m[1];
      ++out->modeCount;
    }
    for (int32_t level : kAntiAlias) out->antiAliasLevels[out->antiAliasCount++] = level;
    out->pixelShaderSlots = kPixelShaderSlots;
  }
  out->shadowLevelAtStart = g_state.shadowAtStart;
  return true;
}

void Queue(const DisplayChoice& choice) {
  g_state.pending = choice;
  g_state.hasPending = true;
}

bool IsChangePending() { return g_state.hasPending; }

void SetShadowLevel(int32_t level) {
  if (level < 0 || level > 3) return;
  // The starting level has to be taken before the store below changes it.
  if (!g_state.startRead) {
    g_state.shadowAtStart = ReadShadows();
    g_state.startRead = true;
  }
  Store("Shadows", level);
  plat::settings::Save();
}

bool ApplyPendingChange() {
  if (!g_state.hasPending) return false;
  const DisplayChoice c = g_state.pending;
  // Cleared before the checks, so a refused change is dropped and not tried again each frame.
  g_state.hasPending = false;
  if (c.width <= 0 || c.height <= 0 || c.width > 16384 || c.height > 16384 || c.antiAlias < 1 ||
      c.antiAlias > 16) {
    plat::Log("display settings: refused mode %dx%d aa %d", c.width, c.height, c.antiAlias);
    return false;
  }
  // The setter runs before anything is stored, so a refusal leaves the stored settings as they
  // were. Without a setter the change is only stored.
  if (g_state.setter && !g_state.setter(c.width, c.height, !c.windowed, c.vsync != 0)) {
    plat::Log("display settings: the window kept its mode (%dx%d refused)", c.width, c.height);
    return false;
  }
  Store("Width", c.width);
  Store("Height", c.height);
  Store("AntiAlias", c.antiAlias);
  Store("VSync", c.vsync);
  Store("Windowed", c.windowed);
  Store("Shadows", c.shadowLevel);
  plat::settings::Save();
  return true;
}

void SetOfferedChoices(const DisplayChoices* offered) {
  // Null brings back the built-in lists.
  g_state.offeredSet = offered != nullptr;
  if (offered) g_state.offered = *offered;
}

void SetModeSetter(ModeSetter setter) { g_state.setter = setter; }

void ResetDisplayChoices() {
  // The installed setter outlives the reset; all other state returns to its defaults.
  const ModeSetter setter = g_state.setter;
  g_state = State{};
  g_state.setter = setter;
}
}  // namespace display
