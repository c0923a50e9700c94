#include "render/objects/render_states.h"

#include "platform/call_record.h"

namespace {
int g_renderStates[64];
}  // namespace

int RwGetRenderState(int state, int* out) {
  if (state < 0 || state >= 64 || !out) return 0;
  *out = g_renderStates[state];
  return 1;
}

void SetOverlayRenderStates() {
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
}

void RwSetRenderState(int state, int value) {
  plat::RecordCall("RwSetRenderState");
  if (state >= 0 && state < 64) g_renderStates[state] = value;
}

void RwSetTextureStageState(int, int) { plat::RecordCall("RwSetTextureStageState"); }

void ResetRenderStatesState() {
  for (int& s : g_renderStates) s = 0;
}
