#pragma once
// The outer game loop (load, title or resume, play, tear down, restart or
// quit) and one frame (save hand-over, game update, audio, drawing, timer).
#include <cstdint>

struct RwCamera;

void RunGameSession();
void ProcessFrame();
// One pass of the inner frame loop: messages, then either a whole frame
// (active window) or only the timer.
void RunSessionFrame();
// The main thread's allocator calls per frame after the first 100 frames of
// a run (0 for a shorter run): what steady frames still ask of the heaps.
double SteadyFrameAllocations();
// Frames run after the demo's timeline, and the main thread's allocator
// calls over them (both 0 for a run no longer than the timeline).
uint32_t FramesPastTimeline();
uint64_t AllocationsPastTimeline();

bool IsQuitOrRestartRequested();
bool HasStreamingReadFailed();
void SetShouldMovePlayer();
void ClearShouldMovePlayer();
uint8_t ShouldMovePlayer();
bool IsLetterboxActive();

// Frame steps.
bool BeginWorldFrame(bool mirror);
void RenderWorldLists();
void RunApplicationFrame();
void SwitchToScreenTarget();
void RenderWorldOverlays();
void RenderMissionOverlays();
void RenderFrontEndOverlay();
void RenderScreenMessages();
void DrawInputIgnoredIcon();
bool CheckInputIgnored();
void EndRenderFrame();
// The projection from the camera manager's field of view (tangent of half the
// angle) with the given aspect.
void SetProjectionFromFieldOfView(RwCamera* camera, float aspect);

// Game-state flags of the loop.
extern uint8_t g_bReturnToTitle;
extern uint8_t g_bSaveReady;
extern uint8_t g_bSystemReady;
// The restart manager's flag: the scripts handled an arrest's area change.
extern uint8_t g_bBustedTransitionHandled;
extern uint8_t g_bShouldMovePlayer;
extern int32_t g_nShouldMovePlayerMode;
extern uint8_t g_bGameRestarted;
// Set as a new story starts from the title, clear when the story is a loaded game.
extern uint8_t g_bGameStarted;
// Set by the script command that enables the input-ignored display.
extern uint8_t g_bInputIgnoredDisplay;
// Age of the input-ignored icon; 0.4 and above hides it.
extern float g_fInputIgnoredAge;

void ResetGameLoopState();
