// The game's hold on the renderer's frame: begin, end and present, the
// screen, default and other render-target groups, clears and the camera, each
// doing nothing when called in the wrong frame state, so a loading screen or
// a save screen drawing outside the loop cannot upset the frame. Also the
// render-state preset for 2D and immediate drawing and the alpha-to-coverage
// switch. Main thread only.
#pragma once
#include <cstdint>

#include "engine/app/ni_application.h"
#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_texture.h"

class NiCamera;
class NiRenderer;

// Frame states: 0 no frame, 1 begun, 2 off-screen, 3 ended and waiting to be
// presented, 4 target operations allowed without a group in use.
enum : int32_t {
  kFrameNone = 0,
  kFrameBegun = 1,
  kFrameOffscreen = 2,
  kFrameWaitingForDisplay = 3,
  kFrameInternal = 4,
};

// The application's renderer; null before it is made. Without one the frame
// state is kept here and every step the renderer would take is taken as
// accepted, so the frame's order runs the same with nothing drawn.
inline NiRenderer* GetFrameRenderer() {
  NiApplication* app = NiApplication::GetApplication();
  return app ? app->GetRenderer() : nullptr;
}
int32_t GetRendererFrameState();

bool BeginRendererFrame();
bool BeginRendererOffscreenFrame();
bool EndRendererFrame();
bool EndRendererOffscreenFrame();
// Presents in state 3 and answers the state before (3 in any other state,
// where nothing happens).
int32_t DisplayRendererFrame();
void EndAndDisplayFrame();
bool IsRenderTargetInUse();
// Frames presented so far.
uint32_t GetRendererFrameCount();

// Copies the default target into the screen-copy texture and binds the
// back-buffer group, cleared with the mask unless contents are kept; then
// the 2D state preset with depth test and write off and no culling.
bool BeginScreenRenderTarget(uint32_t clearMask);
bool EndScreenRenderTarget();
bool BeginDefaultRenderTarget(uint32_t clearMask);
bool BeginRenderTarget(NiRenderTargetGroup* group, uint32_t clearMask);
bool BeginFrameAndBackBuffer();
bool ClearRenderTarget(uint32_t mask);
bool SetScreenSpaceCamera();
bool CopyTargetToTexture(NiRenderTargetGroup* group, NiRenderedTexture* texture);
bool SetCameraDataIfRendering(const NiCamera* camera);

// The screen targets the application (re)makes after each display change:
// a texture the size of the back buffer and a group over the back buffer.
void SetScreenTargets(NiRenderedTexture* copy, NiRenderTargetGroup* backBuffer);
NiRenderedTexture* GetScreenCopyTexture();
// The back-buffer group with one reference for the caller.
NiRenderTargetGroupPtr GetBackBufferRenderTargetGroup();
// Keeps the back buffer's contents when the screen target is begun (off at
// start; the post-process passes read it too).
void SetKeepScreenContents(bool keep);
bool GetKeepScreenContents();

void SetDefaultRenderStates();
// Needs a multisample count of at least 2; a state already so is not sent.
void SetAlphaToCoverage(bool enable);
// The device values alpha to coverage sends: render state 181 and 154.
constexpr uint32_t kFourCcAtoc = 0x434F5441u;  // "ATOC"
constexpr uint32_t kFourCcA2M1 = 0x314D3241u;  // "A2M1"
constexpr uint32_t kFourCcA2M0 = 0x304D3241u;  // "A2M0"
constexpr uint32_t kRenderStateAdaptiveTess = 181;
constexpr uint32_t kRenderStatePointSize = 154;

class NiAVObject;
class NiNode;
// Draws at once with the frame's renderer: nothing for a null or hidden
// object; a node with a geometry list draws each listed geometry, else a
// geometry draws itself and a node each child. Answers the number handled.
uint32_t DrawObjectImmediate(NiAVObject* object);
// The node's children in order, those geometry children marked to be drawn
// last held back and drawn after the others, in their own order. Answers
// the number handled.
uint32_t DrawNodeChildrenImmediate(NiNode* node);

// Back to no frame, no targets, nothing kept.
void ResetRendererFrameState();
