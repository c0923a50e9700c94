/*
 * Hands tests the recorded 2D draws, empties that list and sets the camera creation fault.
 */
#include "render/render_services_test_control.h"

#include "render/render_services_state.h"

const std::vector<RecordedDraw>& InterimDrawList() { return g_renderDrawList; }
void ClearInterimDrawList() { g_renderDrawList.clear(); }
void SetInterimCameraCreateFails(bool fails) { g_renderServicesControl.cameraCreateFails = fails; }
