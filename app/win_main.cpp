/*
 * Brings the program up, runs one game session and takes everything down again. WinMain sets the
 * order: accessibility records, media path, command line, early engine set-up, streaming reader,
 * application and window, session, then release. Some of these steps go through DispatchAppEvent,
 * which turns an event number into a call of the matching function here. What start-up must
 * remember for shut-down sits in g_state, and the engine's memory requests pass through the
 * allocator defined here. Steps lean on earlier ones, so moving one can leave a later one without
 * what it needs.
 */
#include "app/win_main.h"

#include "app/services.h"
#include "app/demo_phases.h"
#include "app/shell_trace.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "acttree/action_tree_services.h"
#include "acttree/registered_kinds.h"
#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/frame_timer.h"
#include "app/game.h"
#include "app/game_loop.h"
#include "app/game_wiring.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "world/streaming/streaming.h"
#include "app/loading_screen.h"
#include "frontend/font.h"
#include "camera/camera_manager.h"
#include "engine/app/ni_application.h"
#include "frontend/front_end.h"
#include "frontend/screens/options_screen.h"
#include "hud/hud_manager.h"
#include "peds/ped_services.h"
#include "app/core/file_buffer.h"
#include "app/core/file_mgr.h"
#include "engine/core/ni_fixed_string.h"
#include "platform/clock.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "render/zelko_main.h"
#include "services/effect_service.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/save/save_game_mgr.h"

uint8_t g_bSkipMovies = 0;
uint8_t g_bApplicationCreated = 0;
plat::WindowHandle g_hMainWindow = 0;

namespace {
// What start-up keeps between its steps and shut-down.
struct State {
  InstanceHandle instance = 0;
  int showCommand = 0;
  ZelkoMain* application = nullptr;
  bool programTagPushed = false;

  // The records exactly as the user had them. Changes are made on copies, so these stay fit to be
  // written back at exit.
  plat::StickyKeys savedSticky;
  plat::ToggleKeys savedToggle;
  plat::FilterKeys savedFilter;
  // A record is written back only when it was read: a zeroed record would
  // turn the user's settings off.
  bool stickyRead = false;
  bool toggleRead = false;
  bool filterRead = false;

  // Pops the program tag start-up pushed and deletes the application.
  void Reset();
};
State g_state;

constexpr uint32_t kFeatureOn = 0x1;
constexpr uint32_t kHotKeyBits = 0xC;  // hot-key active and confirm hot-key

const char kSkipMoviesOption[] = "--skipMoviesASAP";
const char kWindowClassName[] = "Zuridoze Application";
constexpr uint32_t kClassStyle = 0x0002 | 0x0001;  // redraw on horizontal and vertical resize
constexpr int kIconResource = 101;
constexpr float kFourThree = 1.3333334f;

// Both tables are indexed by the same language number, so they must keep the same length and the
// same order. GetLoadingPictureName checks a single range, 0 to 7, for the two of them.
const char* const kLoadingPictures[8] = {"loadscam", "loadscfr", "loadscde", "loadscit",
                                         "loadsces", "loadscbr", "loadscru", "loadscjp"};
const char* const kWideLoadingPictures[8] = {"wloadscn", "wloadsfr", "wloadsde", "wloadsit",
                                             "wloadses", "wloadsbr", "wloadsru", "wloadsjp"};

QmNiOverrideAllocator g_engineAllocator;

// Folds the letters A to Z and leaves other bytes as they are. The terminating zero is compared
// like any other character, so a string that merely begins with the other does not match.
bool EqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The nothrow form returns null on failure instead of throwing, and Allocate relies on that null.
void* DefaultAllocate(size_t size) { return ::operator new(size, std::nothrow); }
void DefaultFree(void* block) { ::operator delete(block); }

}  // namespace

// --- Engine allocator ---------------------------------------------------------------

QmNiOverrideAllocator::AllocateFn QmNiOverrideAllocator::s_allocate = &DefaultAllocate;
QmNiOverrideAllocator::FreeFn QmNiOverrideAllocator::s_free = &DefaultFree;

// Takes 16 bytes more than asked, writes the size at the front and hands out the address behind
// it. A request for 100 bytes takes 116 from s_allocate and the caller gets raw + 16. Deallocate
// and Reallocate step back by the same 16, so kHeaderSize must be the same for all three.
void* QmNiOverrideAllocator::Allocate(size_t& size, size_t&, NiMemEventType, bool, const char*,
                                      unsigned, const char*) {
  // Without this test a size near SIZE_MAX would wrap when the header is added, and a tiny block
  // would pass for a huge one.
  if (size > SIZE_MAX - kHeaderSize) return nullptr;
  auto* raw = static_cast<uint8_t*>(s_allocate(size + kHeaderSize));
  if (!raw) return nullptr;
  std::memcpy(raw, &size, sizeof(size));
  return raw + kHeaderSize;
}

// Null is ignored. Any other pointer must have come from Allocate, because the real start of the
// block is found by stepping back over the header. The size argument is not needed.
void QmNiOverrideAllocator::Deallocate(void* block, NiMemEventType, size_t) {
  if (block) s_free(static_cast<uint8_t*>(block) - kHeaderSize);
}

// The old size comes from the block's own header, not from the caller's argument. Going from 64
// bytes to 32 copies 32, and from 32 to 64 also copies 32, leaving the rest unset. A null block
// makes this a plain allocation.
void* QmNiOverrideAllocator::Reallocate(void* block, size_t& size, size_t& alignment,
                                        NiMemEventType event, bool sizeKnownOnFree, size_t,
                                        const char* file, unsigned line, const char* function) {
  void* fresh = Allocate(size, alignment, event, sizeKnownOnFree, file, line, function);
  if (!fresh) {
    plat::Log("engine allocator: reallocation to %zu bytes failed; the old block is kept", size);
    return nullptr;
  }
  if (block) {
    size_t oldSize;
    std::memcpy(&oldSize, static_cast<uint8_t*>(block) - kHeaderSize, sizeof(oldSize));
    std::memcpy(fresh, block, oldSize < size ? oldSize : size);
    // The old block goes last, since the copy above still reads from it.
    Deallocate(block, event, oldSize);
  }
  return fresh;
}

QmNiOverrideAllocator& GetEngineAllocator() { return g_engineAllocator; }

ZelkoMain* GetApplication() { return g_state.application; }

const char* GetLoadingPictureName(int languageIndex, bool widescreen) {
  if (languageIndex < 0 || languageIndex > 7) {
    plat::Log("loading picture: language index %d out of range, using 0", languageIndex);
    languageIndex = 0;
  }
  return widescreen ? kWideLoadingPictures[languageIndex] : kLoadingPictures[languageIndex];
}

// --- Accessibility --------------------------------------------------------------------

void SetAccessibilityHotKeys(bool restore) {
  // Restoring writes the saved records back whole, which also undoes the cleared hot-key bits. A
  // record that could not be read is skipped in both directions.
  if (restore) {
    if (g_state.stickyRead) plat::SetStickyKeys(g_state.savedSticky);
    if (g_state.toggleRead) plat::SetToggleKeys(g_state.savedToggle);
    if (g_state.filterRead) plat::SetFilterKeys(g_state.savedFilter);
    return;
  }
  // A user who has the feature switched on keeps the hot key as well. Otherwise the two hot-key
  // bits are cleared and the other flags stay: 0x1FE becomes 0x1F2.
  if (g_state.stickyRead && !(g_state.savedSticky.dwFlags & kFeatureOn)) {
    plat::StickyKeys off = g_state.savedSticky;
    off.dwFlags &= ~kHotKeyBits;
    plat::SetStickyKeys(off);
  }
  if (g_state.toggleRead && !(g_state.savedToggle.dwFlags & kFeatureOn)) {
    plat::ToggleKeys off = g_state.savedToggle;
    off.dwFlags &= ~kHotKeyBits;
    plat::SetToggleKeys(off);
  }
  if (g_state.filterRead && !(g_state.savedFilter.dwFlags & kFeatureOn)) {
    plat::FilterKeys off = g_state.savedFilter;
    off.dwFlags &= ~kHotKeyBits;
    plat::SetFilterKeys(off);
  }
}

// --- Command line -----------------------------------------------------------------------

bool IsSkipMoviesOption(const char* arg) { return arg && EqualsNoCase(arg, kSkipMoviesOption); }

// Appends to argv from *count onwards, so the caller must set the count first. Blanks and tabs
// separate arguments, and a quote at the start of one lets it hold blanks: "a b" c gives a b and
// c. A quote that is never closed runs to the end of the line, and a quote inside an unquoted word
// is an ordinary character. The results point into commandLine, which must outlive them.
void SplitCommandLine(char* commandLine, int* count, char** argv) {
  if (!commandLine || !count || !argv) return;
  if (*count < 0) *count = 0;
  if (*count > kMaxArguments) *count = kMaxArguments;
  char* p = commandLine;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == 0) break;
    // Checked once another argument has been found, so blanks after the 79th do not cause the log
    // line.
    if (*count >= kMaxArguments) {
      plat::Log("command line: more than %d arguments; the rest are ignored", kMaxArguments);
      break;
    }
    char* start;
    char* end;
    if (*p == '"') {
      start = p + 1;
      end = start;
      while (*end && *end != '"') ++end;
    } else {
      start = p;
      end = start;
      while (*end && *end != ' ' && *end != '\t') ++end;
    }
    argv[(*count)++] = start;
    // The buffer's own terminator already closes this argument. Stepping past it would read beyond
    // the buffer.
    if (*end == 0) break;
    *end = 0;
    p = end + 1;
  }
  // The count is at most 79 here, so the null fits in the last of the 80 slots.
  argv[*count] = nullptr;
}

// --- Early initialisation -------------------------------------------------------------------

void InitialiseEarly(const char* commandLine) {
  SHELL_STEP(RecordMainThreadId());
  // Widescreen is assumed unless a display mode can be read and proves narrower than 1.5. 1024 by
  // 768 gives 1.33 and clears the flag, while 1280 by 800 gives 1.6 and keeps it. The height is
  // tested first to avoid a division by zero.
  g_bWidescreen = 1;
  DisplaySettings display;
  if (GetDisplaySettings(&display) && display.height != 0 &&
      static_cast<double>(display.width) / display.height < 1.5)
    g_bWidescreen = 0;
  SHELL_STEP(InitialiseMemoryHeaps());
  // The heaps ask the world, the story and the shell for room when one runs
  // out: their providers stand from here on.
  RegisterServices();
  NiRegisterEngineLibraries();
  // The parameters carry the allocator into NiInit and are kept until the end of this function,
  // where they are released.
  NiInitOptions* params = SHELL_STEP(CreateEngineStartupParams(&g_engineAllocator));
  SHELL_STEP(NiInit(params));
  // The game's fixed names are pooled in the engine's fixed-string table.
  FixedNamePool pool;
  pool.add = &NiFixedStringTable::AddString;
  pool.remove = &NiFixedStringTable::DecRefCount;
  SHELL_STEP(SetFixedNamePool(pool));
  SHELL_STEP(NiApplication::SetCommandLine(commandLine));
  SHELL_STEP(ReadVersionFile("Config/version.cfg"));
  SHELL_STEP(ResetAllPads());
  SHELL_STEP(ReadLanguageFromRegistry());
  // Defaults go in before the stored choices are read, so that the stored ones win. The other way
  // round would wipe them.
  SHELL_STEP(CPreferences::SetDefaults());
  // The choices the options screen wrote in an earlier session.
  ReadOptionsFromSettings();
  SHELL_STEP(CSaveGameMgr::Initialise());
  SHELL_STEP(CSaveGameMgr::Process());
  SHELL_STEP(ReleaseEngineStartupParams(params));
}

// --- Application events ------------------------------------------------------------------------

bool InitialiseStreamingReader() {
  SHELL_STEP(FileResetRootPath());
  // Headless runs read on the calling thread so every frame sees the same data.
  const bool fake = plat::clock::GetMode() == plat::clock::Mode::Fake;
  SHELL_STEP(CdStreamInit(5, fake ? CdStreamMode::Synchronous : CdStreamMode::Threaded));
  return true;
}

void ShutdownStreamingReader() {
  SHELL_STEP(ReleaseTxdNameTable());
  // The fonts and loading pictures hold dictionary textures: let them go
  // while the engine still runs.
  ResetTextFontState();
  ResetLoadingScreenState();
  SHELL_STEP(ReleaseTxdStore());
  SHELL_STEP(ReleasePedTypeData());
  // The reader is stopped last, after the stores and tables above have been let go.
  SHELL_STEP(CdStreamShutdown());
}

void ReleaseStartupRenderObjects() {
  SHELL_STEP(ReleaseLoadingPicture());
  SHELL_STEP(ReleaseHUD());
  SHELL_STEP(ReleaseFlashLights());
  SHELL_STEP(ReleaseSharedScratchObjects());
  SHELL_STEP_AS("ResetImpactRings", svc::Effects().ResetImpactRings());
  SHELL_STEP(DestroyCamera(g_pMainCamera));
  // DestroyCamera has ended the object, so the global is cleared to keep later code from using a
  // dead camera.
  g_pMainCamera = nullptr;
  SHELL_STEP(ReleaseRenderObjectLists());
}

// Returns 1 for an event that was carried out, 0 for one that failed, and kAppEventNotHandled,
// which is 2, for a number it does not know. Callers must compare with the constant, since 2 also
// counts as true.
int HandleAppEvent(int kind, RwCamera* camera) {
  switch (kind) {
    case kAppEventProjection: {
      const float t = TanHalfFieldOfView();
      SetProjection(camera, nullptr, t, kFourThree);
      return 1;
    }
    case kAppEventRenderLayerReady:
      SetRenderListFlag();
      SetTxdStoreReady();
      ClearCameraLayerFlag();
      return 1;
    case kAppEventCreateApplication:
      return CreateApplication() ? 1 : 0;
    case kAppEventReleaseStartupObjects:
      ReleaseStartupRenderObjects();
      return 1;
    case kAppEventStartStreamingReader:
      return InitialiseStreamingReader() ? 1 : 0;
    case kAppEventStopStreamingReader:
      ShutdownStreamingReader();
      return 1;
    default:
      return kAppEventNotHandled;
  }
}

// Tries the real handlers first. The five numbers listed below have no handler but are still
// answered with 0, so 0 does not by itself mean failure. A number known to neither switch, such as
// 5, gives kAppEventNotHandled.
int DispatchAppEvent(int kind, RwCamera* camera) {
  const int result = HandleAppEvent(kind, camera);
  if (result != kAppEventNotHandled) return result;
  switch (kind) {
    case 1:
    case 3:
    case 10:
    case 23:
    case 37:
      return 0;
    default:
      return kAppEventNotHandled;
  }
}

// --- Application creation ---------------------------------------------------------------------

bool CreateApplication() {
  // This tag has to come off on both ways back to the caller: in the failure branch just below and
  // after Initialize. A new early return in between needs its own PopMemoryTag.
  PushMemoryTag(MemoryTagName::kRenderSetUp);
  g_state.application = SHELL_STEP(ZelkoMain::Create());
  if (!g_state.application) {
    PopMemoryTag();
    SHELL_STEP(ShowErrorBox("SYS_APP_CREATE_ERROR"));
    SHELL_STEP(NiShutdown());
    return false;
  }
  SHELL_STEP(NiApplication::ParseCommandLine());

  plat::WindowClass cls;
  cls.name = kWindowClassName;
  cls.style = kClassStyle;
  cls.iconResource = kIconResource;
  cls.menuResource = g_state.application->menuResource & 0xFFFF;
  // The class is registered before CreateMainWindow, which asks for it by name.
  plat::window::RegisterWindowClass(cls);
  plat::window::SetWindowProc(&EngineWindowProc);

  DisplaySettings display;
  SHELL_STEP(GetDisplaySettings(&display));
  // Tested before the window is made, so a machine without the needed shader support gets the
  // message box and no game window.
  if (!HasShaderModel3()) {
    SHELL_STEP(ShowErrorBox("SYS_SHADER_MODEL_ERROR"));
    plat::ExitProgram(-1);
  }
  g_state.application->width = display.width;
  g_state.application->height = display.height;
  g_state.application->fullScreen = !display.WIN;
  g_hMainWindow =
      SHELL_STEP(g_state.application->CreateMainWindow(kWindowClassName, g_state.showCommand));

  if (!SHELL_STEP(g_state.application->Initialize())) {
    SHELL_STEP(ShowErrorBox("SYS_INIT_FAILED"));
    plat::ExitProgram(-1);
  }
  PopMemoryTag();
  SHELL_STEP(ComputeVideoMemoryBudget());
  // Sent after Initialize has succeeded, because it marks the render list and texture store as
  // ready for use.
  DispatchAppEvent(kAppEventRenderLayerReady);

  SHELL_STEP(InitialiseActionNodeNames());
  SHELL_STEP_AS("InitialiseActionTrees", StartActionTrees());
  SHELL_STEP(LoadGlobalButes());
  {
    // The tag lasts to the closing brace, so CGame::InitialiseOnce runs without it.
    ScopedMemoryTag tag(MemoryTagName::kRenderSetUp);
    SHELL_STEP_AS("CreatePostEffectTarget", svc::Effects().CreatePostEffectTarget());
  }
  return SHELL_STEP(CGame::InitialiseOnce());
}

// --- Entry ---------------------------------------------------------------------------------------

int WinMain(InstanceHandle instance, InstanceHandle, char* commandLine, int showCommand) {
  // Every service is registered before anything can ask one.
  WireGame();
  g_state.instance = instance;
  // Kept because CreateApplication, which takes no arguments, needs it when it makes the window.
  g_state.showCommand = showCommand;
  g_state.savedSticky = plat::StickyKeys{};
  // The Windows accessibility structures must hold their own size before they are passed in to be
  // filled, hence the three cbSize lines ahead of the reads.
  g_state.savedSticky.cbSize = sizeof(plat::StickyKeys);
  g_state.savedToggle = plat::ToggleKeys{};
  g_state.savedToggle.cbSize = sizeof(plat::ToggleKeys);
  g_state.savedFilter = plat::FilterKeys{};
  g_state.savedFilter.cbSize = sizeof(plat::FilterKeys);
  g_state.stickyRead = plat::GetStickyKeys(&g_state.savedSticky);
  g_state.toggleRead = plat::GetToggleKeys(&g_state.savedToggle);
  g_state.filterRead = plat::GetFilterKeys(&g_state.savedFilter);
  SetAccessibilityHotKeys(false);

  std::string module;
  // Any length: the path is held in a string, not a fixed buffer.
  if (!plat::ExecutablePath(&module)) {
    plat::Log("start-up: the program's own path cannot be found");
    return 0;
  }
  const size_t cut = module.find_last_of("/\\");
  // The trailing separator is kept: C:\Game\run.exe gives C:\Game\. The text is a temporary that
  // dies when the call is over, so its pointer is good for that call alone.
  SHELL_STEP(NiApplication::SetMediaPath(
      cut == std::string::npos ? "" : module.substr(0, cut + 1).c_str()));

  {
    // The split cuts its buffer into pieces; it works on a copy so the engine
    // still gets the whole line for its own options.
    std::vector<char> split;
    // The extra byte copies the terminator, which SplitCommandLine needs to know where to stop.
    if (commandLine) split.assign(commandLine, commandLine + std::strlen(commandLine) + 1);
    char* argv[kArgumentSlots] = {};
    int argc = 0;
    SplitCommandLine(commandLine ? split.data() : nullptr, &argc, argv);
    // Starts at 0, as the command line given to WinMain does not include the program's name.
    for (int i = 0; i < argc; ++i)
      if (IsSkipMoviesOption(argv[i])) g_bSkipMovies = 1;
  }

  InitialiseEarly(commandLine);
  PushMemoryTag(MemoryTagName::kProgram);  // stays for the life of the program
  // Tells State::Reset that there is a tag to pop.
  g_state.programTagPushed = true;
  if (DispatchAppEvent(kAppEventStartStreamingReader) == 0) return 0;

  plat::CSRand(plat::TickMs());
  SHELL_STEP(CFrameTimer::Initialise());
  SHELL_STEP(CreateTextDirectory());

  if (!g_bApplicationCreated) {
    const bool created = CreateApplication();
    // Set whether or not creation worked, so the flag means that it was tried. GetApplication
    // tells whether an application exists.
    g_bApplicationCreated = 1;
    if (!created) return 0;
  }
  SHELL_STEP(ConstructCameraManager());
  SHELL_STEP(CGame::InitialiseOnceAfterRenderer());

  SHELL_STEP(RunGameSession());

  // From here the order runs from the game inwards. Game objects, render objects and textures go
  // while the engine is still up, then the application, then the engine, and the memory heaps at
  // the very end.
  SHELL_STEP(CGame::ShutDown());
  DispatchAppEvent(kAppEventReleaseStartupObjects);
  DispatchAppEvent(kAppEventStopStreamingReader);
  if (g_state.application) SHELL_STEP(g_state.application->Terminate());
  SHELL_STEP(RestoreCursor());
  delete g_state.application;
  // Cleared so that a later State::Reset deletes null, which does nothing, instead of deleting the
  // application twice.
  g_state.application = nullptr;
  SHELL_STEP(RunDemoPhase(&DemoPhases::beforeEngineShutdown));
  SHELL_STEP(NiShutdown());
  SetAccessibilityHotKeys(true);
  plat::SleepMs(250);
  SHELL_STEP(ShutdownMemoryHeaps());
  return 0;
}

// The application is deleted before the fields are overwritten, as its pointer would otherwise be
// lost. The saved accessibility records are dropped too, so restoring them after this does
// nothing.
void State::Reset() {
  // The memory tags' own reset may already have emptied the stack.
  if (programTagPushed && GetMemoryTagStackDepth() > 0) PopMemoryTag();
  delete application;
  *this = State{};
}

void ResetStartupState() {
  g_state.Reset();
  g_bSkipMovies = 0;
  g_bWidescreen = 1;
  g_bApplicationCreated = 0;
  g_hMainWindow = 0;
  // Deallocate uses whichever s_free is set at the time, so blocks taken through swapped functions
  // must be freed before this point.
  QmNiOverrideAllocator::s_allocate = &DefaultAllocate;
  QmNiOverrideAllocator::s_free = &DefaultFree;
}

// The factor is pi / 360, which halves the angle and turns it into radians in one step. A field of
// view of 90 degrees becomes 0.785 and gives a tangent of 1.
float TanHalfFieldOfView() {
  // The camera manager's field of view is in degrees; this is tan(fov / 2).
  return std::tan(TheCamera.GetFieldOfView() * 0.008726646502812704f);
}
