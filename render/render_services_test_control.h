#pragma once
// Test controls of the rendering stand-in: the 2D draws recorded so far, and
// faults for start-up and frame tests.
#include <vector>

#include "render/render_services.h"

const std::vector<RecordedDraw>& InterimDrawList();
void ClearInterimDrawList();
void SetInterimCameraCreateFails(bool fails);
