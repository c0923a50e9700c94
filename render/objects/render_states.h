// Stands in for the renderer's state settings until the renderer is built:
// keeps each render state set and records each call.
#pragma once

int RwGetRenderState(int state, int* out);
void RwSetRenderState(int state, int value);

// Render states by number, and the screen render target the game draws to.
constexpr int kRsTextureMode = 2;
constexpr int kRsZTest = 6;
constexpr int kRsZWrite = 8;
constexpr int kRsSrcBlend = 10;
constexpr int kRsDestBlend = 11;
constexpr int kRsVertexAlpha = 12;
constexpr int kRsFog = 14;
constexpr int kRsFogColour = 15;
constexpr int kRsFogType = 16;
constexpr int kRsCullMode = 20;
constexpr int kScreenRenderTarget = 7;
// Overlays: depth test and write off, vertex alpha on, blend 5/6.
void SetOverlayRenderStates();
constexpr int kRsState7 = 7;
constexpr int kRsAlphaTestFunction = 20;
constexpr int kRsAlphaTestRef = 21;
void RwSetTextureStageState(int state, int value);
// Every render state back to 0.
void ResetRenderStatesState();
