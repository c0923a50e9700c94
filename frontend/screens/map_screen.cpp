/*
 * Maps menu input onto the HUD service's radar view mode, the one piece of state this screen works
 * with. Update sets the mode and Render reads it back, so no copy is kept here that could disagree
 * with the radar. Closing puts the mode back to 0.
 */
#include "frontend/screens/map_screen.h"

#include "app/core/user_input.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "services/hud_service.h"

namespace {
const CColourRGBA kRuleColour{140, 184, 189, 255};
}  // namespace

void FEMap::Open() { svc::Hud().SetRadarViewMode(kMapViewFramed); }

void FEMap::Close() { svc::Hud().SetRadarViewMode(0); }

bool FEMap::Update() {
  int32_t wanted = -1;
  if (IsMenuBackPressed(0))
    wanted = kMapViewFramed;
  else if (IsMenuAcceptPressed(0))
    wanted = kMapViewFull;
  // Asking for the view already on screen stops here, so it neither repeats the sound nor sets the
  // mode again.
  if (wanted < 0 || wanted == svc::Hud().RadarViewMode()) return false;
  RequestNavSound();
  svc::Hud().SetRadarViewMode(wanted);
  SetFrontEndRenderStates();
  return false;
}

void FEMap::Render() {
  const int32_t mode = svc::Hud().RadarViewMode();
  if (!svc::Hud().RadarHidesMapTitle()) DrawScreenTitle("FE_MAPT");
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
  DrawCentredBar(320.0f, 440.0f, 394.0f, kRuleColour, 2.0f);
  if (mode != kMapViewFull) DrawHelpLine("FE_SELECT_Z");
  svc::Hud().DrawRadarMap();
}
