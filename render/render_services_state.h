#pragma once
// What the rendering stand-in keeps that its test control steers and reads:
// start-up and frame faults, the screen target's use, and the 2D draws;
// shared by the stand-in's files.
#include <vector>

#include "render/render_services.h"

struct RenderServicesControl {
  bool cameraCreateFails = false;
};
extern RenderServicesControl g_renderServicesControl;
extern std::vector<RecordedDraw> g_renderDrawList;
// Adds a 2D draw to the list.
void RecordDraw(RecordedDraw d);
