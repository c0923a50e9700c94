// Interim: the front end's flags and a headless driver; the menus, fonts and
// text tables come later.
#include "frontend/front_end.h"

#include <vector>

#include "app/game.h"
#include "platform/call_record.h"
#include "platform/system.h"

FrontEndState g_FrontEnd;

namespace {
constexpr uint32_t kDefaultHeadlessFrames = 300;
uint32_t g_frameLimit = kDefaultHeadlessFrames;
uint32_t g_framesRun = 0;
struct ScheduledRestart {
  uint32_t frame;
  bool pending;
};
std::vector<ScheduledRestart> g_restarts;
}  // namespace

bool IsAnyFrontEndMenuShowing() {
  for (uint8_t m : g_FrontEnd.menu)
    if (m) return true;
  return false;
}

void InitialiseFrontEnd() { plat::RecordCall("InitialiseFrontEnd"); }

void ProcessFrontEnd() {
  plat::RecordCall("ProcessFrontEnd");
  ++g_framesRun;
  if (g_FrontEnd.title) {
    // The title screen's "start game", chosen at once.
    g_FrontEnd.title = 0;
    CGame::StartScripts();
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
void DrawOnScreenMessages() { plat::RecordCall("DrawOnScreenMessages"); }

void CreateTextDirectory() { plat::RecordCall("CreateTextDirectory"); }
void LoadGeneralTable() { plat::RecordCall("LoadGeneralTable"); }

std::u16string CTextDatabase::Lookup(const char* key) {
  // No table is loaded yet: every key reads as its own name.
  return plat::FromUtf8(key ? key : "", 512);
}

void ReleaseExtraTables() { plat::RecordCall("ReleaseExtraTables"); }
void ResetTables() { plat::RecordCall("ResetTables"); }
void ShutdownTextDatabase() { plat::RecordCall("ShutdownTextDatabase"); }

void SetHeadlessFrameLimit(uint32_t frames) { g_frameLimit = frames; }
void ScheduleHeadlessRestart(uint32_t frame, bool pending) { g_restarts.push_back({frame, pending}); }
uint32_t HeadlessFramesRun() { return g_framesRun; }

void ResetInterimFrontEnd() {
  g_FrontEnd = FrontEndState{};
  g_frameLimit = kDefaultHeadlessFrames;
  g_framesRun = 0;
  g_restarts.clear();
}
