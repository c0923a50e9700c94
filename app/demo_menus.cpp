#include "app/demo_menus.h"

#include "app/core/controller_settings.h"
#include "app/core/pad_buttons.h"
#include "app/demo_phases.h"
#include "frontend/front_end.h"
#include "frontend/menu_state.h"
#include "platform/input_control.h"

namespace {

// The pad the walk connects.
constexpr int kMenuPadUser = 0;

// One press a step, on the step's frame of the row, let go on the next.
struct MenuPress {
  uint32_t frame;
  int button;
};
// Pause, down four rows to Options, open it, back out, close the menu.
constexpr MenuPress kPresses[] = {
    {2, kPadStart},     {6, kPadDpadDown}, {10, kPadDpadDown}, {14, kPadDpadDown},
    {18, kPadDpadDown}, {22, kPadA},       {40, kPadB},        {50, kPadStart},
};

struct MenuDemo {
  uint32_t screensOpened = 0;
  int lastScreen = -1;
};
MenuDemo g_menus;

const DemoPhaseRow* MenusRow() {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].input == StepDemoMenus) return &rows[i];
  return nullptr;
}

}  // namespace

void StepDemoMenus() {
  const FrontEndState& fe = CurrentFrontEnd();
  const int open = fe.screenOpen ? fe.currentScreen : -1;
  if (open >= 0 && open != g_menus.lastScreen) ++g_menus.screensOpened;
  g_menus.lastScreen = open;
}

void PressDemoMenuPad() {
  const DemoPhaseRow* row = MenusRow();
  // The frame the state is read on is the next one.
  const uint32_t next = HeadlessFramesRun() + 1;
  if (!row || next < row->firstFrame || next - row->firstFrame >= row->frames) return;
  const uint32_t f = next - row->firstFrame;
  plat::input::GamepadState state;
  for (const MenuPress& p : kPresses)
    if (p.frame == f)
      state.buttons = static_cast<uint16_t>(CControllerSettings::s_padMasks[p.button] & 0xFFFF);
  plat::input::SetGamepadState(kMenuPadUser, state);
}

DemoMenuSummary DemoMenuCounts() {
  DemoMenuSummary s;
  s.opened = MenusOpened() + g_menus.screensOpened;
  return s;
}

void ResetDemoMenuState() { g_menus = MenuDemo{}; }
