#pragma once
// The program's entry and outermost frame: accessibility hot-keys, the
// command line, the early initialisation, the one application object and its
// window, the once-only initialisations, the outer loop and the shutdown. Also
// the numbered application events through which start-up, shutdown and the
// renderer's projection are requested.
#include <cstddef>
#include <cstdint>

#include "app/core/widescreen.h"
#include "engine/core/ni_init.h"
#include "platform/window.h"

struct RwCamera;
class ZelkoMain;

using InstanceHandle = uintptr_t;  // opaque

// Always returns 0.
int WinMain(InstanceHandle instance, InstanceHandle previous, char* commandLine, int showCommand);

enum AppEvent : int {
  kAppEventProjection = 0,
  kAppEventRenderLayerReady = 9,
  kAppEventCreateApplication = 21,
  kAppEventReleaseStartupObjects = 22,
  kAppEventStartStreamingReader = 24,
  kAppEventStopStreamingReader = 25,
};
constexpr int kAppEventNotHandled = 2;
int DispatchAppEvent(int kind, RwCamera* camera = nullptr);
int HandleAppEvent(int kind, RwCamera* camera = nullptr);

void SetAccessibilityHotKeys(bool restore);

// 79 arguments and the terminating null.
constexpr int kArgumentSlots = 80;
constexpr int kMaxArguments = kArgumentSlots - 1;
// Splits the buffer in place (NULs replace the terminators). Arguments past
// the 79th are ignored with one log line; argv must have kArgumentSlots slots.
void SplitCommandLine(char* commandLine, int* count, char** argv);

// True for "--skipMoviesASAP" in any mix of letter case, nothing appended.
bool IsSkipMoviesOption(const char* arg);

void InitialiseEarly(const char* commandLine);
bool CreateApplication();
bool InitialiseStreamingReader();
void ShutdownStreamingReader();
void ReleaseStartupRenderObjects();

// Routes the engine's memory to the program's heaps. Each block carries its
// size in front, so a reallocation copies exactly what the old block held
// even when the engine does not know its size.
class QmNiOverrideAllocator : public NiAllocator {
 public:
  static constexpr size_t kHeaderSize = 16;
  void* Allocate(size_t& size, size_t& alignment, NiMemEventType event, bool sizeKnownOnFree,
                 const char* file, unsigned line, const char* function) override;
  void Deallocate(void* block, NiMemEventType event, size_t size) override;
  // A new block of the new size with the smaller size copied, the old block
  // freed. When no new block can be had: null, and the old block is kept.
  void* Reallocate(void* block, size_t& size, size_t& alignment, NiMemEventType event,
                   bool sizeKnownOnFree, size_t oldSize, const char* file, unsigned line,
                   const char* function) override;
  bool TrackAllocate(const void*, size_t, NiMemEventType, const char*, unsigned,
                     const char*) override {
    return true;
  }
  bool TrackDeallocate(const void*, NiMemEventType) override { return true; }
  void Initialize() override {}
  void Shutdown() override {}
  bool VerifyAddress(const void*) override { return true; }

  using AllocateFn = void* (*)(size_t);
  using FreeFn = void (*)(void*);
  // The program's operator new/delete by default; tests may swap them.
  static AllocateFn s_allocate;
  static FreeFn s_free;
};
QmNiOverrideAllocator& GetEngineAllocator();

// Process-wide start-up state.
extern uint8_t g_bSkipMovies;
extern uint8_t g_bApplicationCreated;
extern plat::WindowHandle g_hMainWindow;
ZelkoMain* GetApplication();

// The first loading screen's picture for a language index (0-7); other
// indices read as 0.
const char* GetLoadingPictureName(int languageIndex, bool widescreen);

// Puts the start-up state back as it was at process start (tests and
// repeated in-process runs).
void ResetStartupState();

// Tangent of half the camera manager's field of view, for projections.
float TanHalfFieldOfView();
