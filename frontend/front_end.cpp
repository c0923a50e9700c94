#include "frontend/front_end.h"

#include <cstdio>
#include <vector>

#include "app/core/input_hooks.h"
#include "platform/call_record.h"
#include "platform/system.h"
#include "world/streaming/streaming.h"

FrontEndState g_FrontEnd;

namespace {
void (*g_startGame)() = nullptr;
}  // namespace

void SetFrontEndStartGameHandler(void (*handler)()) { g_startGame = handler; }

namespace {
constexpr uint32_t kDefaultHeadlessFrames = 300;
uint32_t g_frameLimit = kDefaultHeadlessFrames;
uint32_t g_framesRun = 0;
struct ScheduledRestart {
  uint32_t frame;
  bool pending;
};
std::vector<ScheduledRestart> g_restarts;

struct TextStyle {
  float size = 1.0f;
  int justification = 0;
  CColourRGBA colour{255, 255, 255, 255};
  CColourRGBA outline{0, 0, 0, 255};
};
TextStyle g_style;
std::vector<PrintedText> g_printed;
constexpr size_t kMaxPrinted = 1024;
}  // namespace

bool IsAnyFrontEndMenuShowing() {
  for (uint8_t m : g_FrontEnd.menu)
    if (m) return true;
  return false;
}

bool IsFrontEndPauseShowing() { return g_FrontEnd.menu[2] || g_FrontEnd.menu[3]; }

void InitialiseFrontEnd() { plat::RecordCall("InitialiseFrontEnd"); }

void ProcessFrontEnd() {
  plat::RecordCall("ProcessFrontEnd");
  ++g_framesRun;
  if (g_FrontEnd.title) {
    // The title screen's "start game", chosen at once.
    g_FrontEnd.title = 0;
    if (g_startGame) g_startGame();
    // Leaving the title lets the world stream around the player again.
    CStreaming::s_frontEndFlag = 0;
  }
  for (const ScheduledRestart& r : g_restarts) {
    if (r.frame == g_framesRun) {
      g_FrontEnd.restart = 1;
      if (r.pending) g_FrontEnd.restartPending = 1;
    }
  }
  if (g_frameLimit != 0 && g_framesRun >= g_frameLimit) g_FrontEnd.quit = 1;
}

void ResetFrontEnd() { plat::RecordCall("ResetFrontEnd"); }
void LoadFrontEndTextures() { plat::RecordCall("LoadFrontEndTextures"); }
void LoadColourRamps() { plat::RecordCall("LoadColourRamps"); }
void Begin2DFrontEndPass() { plat::RecordCall("Begin2DFrontEndPass"); }
void End2DFrontEndPass() { plat::RecordCall("End2DFrontEndPass"); }
void RenderPauseScreen() { plat::RecordCall("RenderPauseScreen"); }
void ShowMessageBox(const char*, int) { plat::RecordCall("ShowMessageBox"); }
void RequestResume() {
  plat::RecordCall("RequestResume");
  g_FrontEnd.resumeRequested = 1;
}
void RenderFrontEndPause() { plat::RecordCall("RenderFrontEndPause"); }
int GetFrontEndScreenWidth() { return IsWidescreen() ? 853 : 640; }
int GetFrontEndScreenHeight() { return 480; }

void LoadFonts() {
  plat::RecordCall("LoadFonts");
  g_FrontEnd.fontsLoaded = 1;
}
void LoadFontStyles() { plat::RecordCall("LoadFontStyles"); }
void FontFrameStep() { plat::RecordCall("FontFrameStep"); }
void CTextFont::DrawQueuedText() { plat::RecordCall("CTextFont::DrawQueuedText"); }
void CTextFont::SetDefaultStyle() {
  plat::RecordCall("CTextFont::SetDefaultStyle");
  g_style = TextStyle{};
}
void CTextFont::SetSize(float size) { g_style.size = size; }
void CTextFont::SetJustify(int justification) { g_style.justification = justification; }
std::u16string CTextFont::ExpandText(const std::u16string& text) { return text; }
void CTextFont::PrintString(float x, float y, const std::u16string& text) {
  plat::RecordCall("CTextFont::PrintString");
  if (g_printed.size() >= kMaxPrinted) g_printed.erase(g_printed.begin(), g_printed.begin() + kMaxPrinted / 2);
  g_printed.push_back(PrintedText{x, y, plat::ToUtf8(text), g_style.size, g_style.justification,
                                  g_style.colour, g_style.outline});
}
void SetTextColour(const CColourRGBA& colour) { g_style.colour = colour; }
void SetTextOutlineColour(const CColourRGBA& colour) { g_style.outline = colour; }
const std::vector<PrintedText>& InterimPrintedTexts() { return g_printed; }
void DrawOnScreenMessages() { plat::RecordCall("DrawOnScreenMessages"); }

void CreateTextDirectory() { plat::RecordCall("CreateTextDirectory"); }
void LoadGeneralTable() { plat::RecordCall("LoadGeneralTable"); }

std::u16string CTextDatabase::Lookup(const char* key) {
  // No table is loaded yet: every key reads as its own name.
  return plat::FromUtf8(key ? key : "", 512);
}

std::u16string CTextDatabase::LookupByHash(HashID key) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(key));
  return plat::FromUtf8(text);
}

void ReleaseExtraTables() { plat::RecordCall("ReleaseExtraTables"); }
void ResetTables() { plat::RecordCall("ResetTables"); }
void ShutdownTextDatabase() { plat::RecordCall("ShutdownTextDatabase"); }

void SetHeadlessFrameLimit(uint32_t frames) { g_frameLimit = frames; }
void ScheduleHeadlessRestart(uint32_t frame, bool pending) { g_restarts.push_back({frame, pending}); }
uint32_t HeadlessFramesRun() { return g_framesRun; }

void ResetFrontEndState() {
  g_FrontEnd = FrontEndState{};
  g_frameLimit = kDefaultHeadlessFrames;
  g_framesRun = 0;
  g_restarts.clear();
  g_style = TextStyle{};
  g_printed.clear();
}

namespace {
const bool kInputHooksSet = [] {
  GetInputHooks().frontEndActive = [] { return IsAnyFrontEndMenuShowing() || g_FrontEnd.pauseMenuShowing != 0; };
  return true;
}();
}  // namespace
