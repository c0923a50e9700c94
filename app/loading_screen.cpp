/*
 * Draws what the player sees while the game loads: a full-screen picture with a caption, or a fade
 * overlay that can show pictures of its own once it is opaque. ShowLoadingScreen limits its rate,
 * then picks a name, loads that picture into a texture slot and draws a frame, or hands over to
 * DrawFadeOverlay when the loading fade flag is set. One state object is shared by all of this, so
 * the small setters change what the next draw does. The fade's level comes from the camera.
 * Message boxes for errors are shown from here too.
 */
#include "app/loading_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "app/core/frame_timer.h"
#include "app/game_loop.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "render/screen_device.h"
#include "app/win_main.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "hud/hud_manager.h"
#include "hud/hud_tutorial.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/system.h"
#include "render/colour_rgba.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "render/screen_sprite.h"
#include "render/zelko_main.h"
#include "world/entities/pools.h"
#include "world/models/panim_model_info.h"

namespace {
// At most one redraw in 40 ms, or 25 a second. The loading screen and the throttled overlay each
// keep their own last time.
constexpr int64_t kRedrawIntervalMs = 40;
constexpr uint32_t kFadeStartHoldMs = 1000;
constexpr int64_t kFadePictureMs = 5000;
constexpr int kFadePictures = 5;
constexpr float kPictureChangeSeconds = 3.0f;
constexpr int kPictureNumbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kPictureCount = sizeof kPictureNumbers / sizeof kPictureNumbers[0];
constexpr size_t kMaxBoxChars = 512;
constexpr float kVirtualWidth = 640.0f;
constexpr float kVirtualHeight = 480.0f;

struct State {
  // Loading screen. "Never" stands for the time before the first redraw so
  // that the first request draws whatever the counter reads.
  bool redrawn = false;
  int64_t lastRedrawMs = 0;
  uint8_t loadingFade = 0;
  uint8_t loadingDrawn = 0;
  CScreenSprite sprite;
  char spriteName[256] = {};
  int splashSlot = -1;
  // Loading picture cycle.
  bool cycleStarted = false;
  int cycleIndex = 0;
  float lastChangeSeconds = 0.0f;
  uint8_t forceNext = 0;
  // The chosen name, kept apart from spriteName, the loaded one: a difference between the two is
  // what makes LoadLoadingPicture load.
  char pictureName[256] = {};
  // Fade overlay.
  bool overlayDrawn = false;
  int64_t lastOverlayMs = 0;
  uint8_t skipNextOverlay = 0;
  uint8_t overlayBlocked = 0;
  uint32_t fadeStartMs = 0;
  // Fade pictures.
  NiTexturePtr fadePicture;
  int64_t pictureCountdownMs = 0;
  int pictureIndex = 0;
  // Set once a full fade has begun its countdown, so the countdown is not started afresh on each
  // draw while no picture is loaded.
  uint8_t armed = 0;
  int64_t lastPictureMs = 0;
  int fadeSlot = -1;
  bool hintPicked = false;
  std::string hintKey;
};
State g;

// Milliseconds straight from the performance counter; 1 when it cannot be
// read.
int64_t CounterMs() {
  int64_t counter = 0;
  int64_t frequency = 0;
  if (!plat::ReadCounter(&counter) || !plat::ReadCounterFrequency(&frequency)) return 1;
  // At 10,000,000 ticks a second this is 10,000 ticks per millisecond. A frequency under 1000
  // gives 0, which the next test keeps from becoming a divisor.
  const int64_t perMs = frequency / 1000;
  if (perMs <= 0) return 1;
  return counter / perMs;
}

void CopyName(char (&out)[256], const char* name, const char* what) {
  if (std::strlen(name) >= sizeof out)
    plat::Log("%s name '%.40s...' longer than %zu characters, cut", what, name, sizeof out - 1);
  std::snprintf(out, sizeof out, "%s", name);
}

void DrawVirtualScreenQuad(const CColourRGBA& colour, const NiTexture* texture) {
  SetImmediateTexture(texture);
  SetImmediateColour(colour.r, colour.g, colour.b, colour.a);
  DrawScreenQuad(0.0f, kVirtualHeight, 0.0f, kVirtualWidth, 0.0f, 0.0f);
  // Outside a bound target the 2D renderer draws nothing: plain fades still
  // reach the screen.
  if (!texture && !IsRenderTargetInUse())
    ScreenQuad(0.0f, 0.0f, kVirtualWidth, kVirtualHeight, kVirtualWidth, kVirtualHeight, colour.r,
               colour.g, colour.b, colour.a);
}

// Whole pixels for the clip rectangle: never below 0, never past int range.
int32_t ClipCoordinate(float v) {
  if (!(v > 0.0f)) return 0;
  // 2147483520 is the largest float below 2^31, so the cast gets only values that int32_t can
  // hold. NaN has already left through the negated test above.
  if (v >= 2147483520.0f) return 2147483520;
  return static_cast<int32_t>(v);
}

void NextFadePicture() {
  g.pictureIndex = (g.pictureIndex + 1) % kFadePictures;
  g.pictureCountdownMs = kFadePictureMs;
  const char* hint = GetRandomTutorialKey();
  g.hintKey = hint ? hint : "";
  g.hintPicked = true;
  char name[16];
  // The index runs from 0 to 4 and the names from 01 to 05, so after fade05 comes fade01.
  std::snprintf(name, sizeof name, g_bWidescreen ? "wfade%02d" : "fade%02d", g.pictureIndex + 1);
  g.fadePicture = nullptr;
  if (g.fadeSlot < 0) g.fadeSlot = CTxdStore::FindOrAddSlot("fade");
  // The dictionary holds the whole set and stays loaded between pictures, so the file is read only
  // when the slot is empty. The reference is taken only after a successful load.
  if (!GetFadeDictionary(g.fadeSlot)) {
    ScopedMemoryTag tag(MemoryTagName::kStreaming);
    if (CTxdStore::LoadSlotFile(g.fadeSlot,
                                g_bWidescreen ? "TXD\\lsw\\fade.nft" : "TXD\\ls\\fade.nft"))
      CTxdStore::AddSlotRef(g.fadeSlot);
  }
  g.fadePicture = FindDictionaryTexture(GetFadeDictionary(g.fadeSlot), name);
}

// A text value (either form) as a string of at most 512 characters.
std::u16string BoxText(const char16_t* text) {
  char16_t wide[kMaxBoxChars + 1];
  TextValueToWide(text, wide, kMaxBoxChars + 1);
  return std::u16string(wide);
}

int ShowBox(const char16_t* text) {
  // Both strings pass through the narrow form the box takes, at most 512
  // characters each.
  const std::u16string body = plat::FromUtf8(plat::ToUtf8(BoxText(text)), kMaxBoxChars);
  const std::u16string title =
      plat::FromUtf8(plat::ToUtf8(BoxText(CTextDatabase::Lookup("SYS_ERROR"))), kMaxBoxChars);
  return plat::ShowMessageBox(g_hMainWindow, body, title, plat::kMbOk);
}
}  // namespace

// --- Loading screen -----------------------------------------------------------------------

void ShowLoadingScreen(const char* /*title*/, const char* /*label*/, const char* pictureName) {
  const int64_t now = CounterMs();
  if (g.redrawn && now - g.lastRedrawMs < kRedrawIntervalMs) return;
  g.redrawn = true;
  // Stamped before the tests below, so a call that ends up drawing nothing still uses up the
  // interval.
  g.lastRedrawMs = now;
  if (g.loadingFade) {
    DrawFadeOverlay(true, false);
    return;
  }
  // Once marked as drawn, the screen comes back only for a named picture or after
  // SetLoadingScreenDrawn(false).
  if (g.loadingDrawn && !pictureName) return;
  if (pictureName) g.loadingDrawn = 0;

  LoadLoadingPicture(ChooseLoadingPicture(pictureName));

  PumpMessages();
  if (!BeginFrameCamera(false)) return;
  if (!IsRenderTargetInUse()) BeginScreenRenderTarget(kScreenRenderTarget);
  const bool fonts = CurrentFrontEnd().fontsLoaded != 0;
  if (fonts) FontFrameStep();
  SetDefaultRenderStates();
  const bool bound = IsRenderTargetInUse();

  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float sy = CPreferences::s_scale2D[kScale2DY];
  RwSetRenderState(kRsTextureMode, 3);
  CScreenSprite::DrawRect(&g.sprite, 0.0f, 0.0f, static_cast<float>(GetFrontEndScreenWidth()) * sx,
                          static_cast<float>(GetFrontEndScreenHeight()),
                          CColourRGBA{255, 255, 255, 255});

  if (fonts) {
    CTextFont::SetDefaultStyle();
    CTextFont::SetJustify(1);
    CTextFont::SetSize(1);
    CTextFont::SetJustify(0);
    CTextFont::SetSize(1);
    SetTextColour(CurrentFrontEnd().textColour);
    char16_t text[256];
    CTextFont::ExpandText(text, sizeof text / sizeof text[0],
                          CTextDatabase::Lookup("RARC_LOADING"));
    const ScreenPos at = AnchoredScreenPos(70.0f * sx, -50.0f * sy, 0, 2);
    CTextFont::PrintString(at.x, at.y, text);
    if (IsRenderTargetInUse() != bound) BeginScreenRenderTarget(kScreenRenderTarget);
    // Printing only queues the caption, and this frame ends before the loop would draw it.
    CTextFont::DrawQueuedText();
  }
  EndRenderFrame();
}

// A given name wins at once. Without one, the first call only starts the clock: a numbered picture
// follows after more than three seconds, or immediately if ForceNextLoadingPicture was called.
// Between changes the same name is returned again.
const char* ChooseLoadingPicture(const char* name) {
  const float nowSeconds = static_cast<float>(CFrameTimer::GetRealTimeMs()) / 1000.0f;
  if (!g.cycleStarted) {
    g.cycleStarted = true;
    g.lastChangeSeconds = nowSeconds;
  }
  if (name) {
    CopyName(g.pictureName, name, "loading picture");
    // Zero makes a named picture count as long overdue: at 20 s on the clock, the next call
    // without a name sees 20 s elapsed and moves on to a numbered picture.
    g.lastChangeSeconds = 0.0f;
  } else if (nowSeconds - g.lastChangeSeconds > kPictureChangeSeconds || g.forceNext == 1) {
    g.forceNext = 0;
    g.lastChangeSeconds = nowSeconds;
    std::snprintf(g.pictureName, sizeof g.pictureName, g_bWidescreen ? "wloads%02d" : "loadsc%02d",
                  kPictureNumbers[g.cycleIndex]);
    g.cycleIndex = g.cycleIndex + 1 >= kPictureCount ? 0 : g.cycleIndex + 1;
  }
  return g.pictureName;
}

CScreenSprite* LoadLoadingPicture(const char* name) {
  // Null loads and releases nothing. It only forgets the name, so that the next request gets past
  // the comparison below and checks the dictionary again.
  if (!name) {
    g.spriteName[0] = '\0';
    return &g.sprite;
  }
  if (std::strcmp(g.spriteName, name) == 0) return &g.sprite;
  CopyName(g.spriteName, name, "loading picture");

  ScopedMemoryTag tag(MemoryTagName::kStreaming);
  if (g.splashSlot < 0) g.splashSlot = CTxdStore::FindOrAddSlot("splash");
  // The name may have been forgotten while its texture is still in the slot; then the sprite is
  // kept and no file is read.
  if (!FindDictionaryTexture(CTxdStore::GetDictionary(g.splashSlot), g.spriteName)) {
    char path[300];
    std::snprintf(path, sizeof path, g_bWidescreen ? "TXD\\lsw\\%s.nft" : "TXD\\ls\\%s.nft",
                  g.spriteName);
    // The sprite lets go of its texture before the dictionary that holds it is unloaded.
    CScreenSprite::ReleaseTexture(&g.sprite);
    // The picture's reference goes with it, so the slot holds one per picture.
    if (CTxdStore::GetDictionary(g.splashSlot)) {
      if (CTxdStore::GetNumRefs(g.splashSlot) > 0) CTxdStore::DropSlotRef(g.splashSlot);
      CTxdStore::UnloadSlot(g.splashSlot);
    }
    // A missing picture leaves the sprite without texture; it is still drawn.
    if (CTxdStore::LoadSlotFile(g.splashSlot, path)) CTxdStore::AddSlotRef(g.splashSlot);
    // LoadTexture is given a name but no slot, so the slot has to be made current first.
    CTxdStore::MakeCurrent(g.splashSlot);
    CScreenSprite::LoadTexture(&g.sprite, g.spriteName);
  }
  return &g.sprite;
}

bool IsLoadingPictureHeld() { return g.splashSlot != -1; }

void ReleaseLoadingPicture() {
  CScreenSprite::ReleaseTexture(&g.sprite);
  if (g.splashSlot != -1) CTxdStore::DeleteSlot(g.splashSlot);
  // Counts as drawn from here on, so calls without a picture name do not load a picture again
  // after the release.
  g.loadingDrawn = 1;
  g.splashSlot = -1;
}

void SetLoadingFadeFlag(bool on) { g.loadingFade = on ? 1 : 0; }
void ClearLoadingPictureName() { g.spriteName[0] = '\0'; }
// Gives up only the slot; the sprite's texture and the drawn flag stay as they are, unlike in
// ReleaseLoadingPicture.
void ReleaseLoadingPictureSlot() {
  if (g.splashSlot != -1) CTxdStore::DeleteSlot(g.splashSlot);
  g.splashSlot = -1;
}
void SetLoadingScreenDrawn(bool drawn) { g.loadingDrawn = drawn ? 1 : 0; }
void ForceNextLoadingPicture() { g.forceNext = 1; }

// --- Fade overlay -------------------------------------------------------------------------

CColourRGBA FadeOverlayColour(float fadeAlpha, int brightness, bool menuShowing,
                              const uint8_t fadeColour[3]) {
  const int c = std::clamp(brightness, 150, 255);
  fadeAlpha = fadeAlpha > 0.0f ? std::min(fadeAlpha, 255.0f) : 0.0f;
  // A fade that is not complete gives way to a menu; a full one never does.
  const int a = (fadeAlpha != 255.0f && menuShowing) ? 0 : static_cast<int>(fadeAlpha);
  // One quad does both the fade and the brightness dimming. With fade 100, brightness 200 and a
  // red of 255, d is 155, red becomes 164 and alpha 134. With no fade and brightness 215 the
  // result is black with alpha 40. As c is at most 255, d is 0 only for no fade at full
  // brightness, and a never exceeds d, so the channels stay within a byte.
  const int d = a - c + 255;
  if (d == 0) return CColourRGBA{0, 0, 0, 0};
  CColourRGBA out;
  out.r = static_cast<uint8_t>(a * fadeColour[0] / d);
  out.g = static_cast<uint8_t>(a * fadeColour[1] / d);
  out.b = static_cast<uint8_t>(a * fadeColour[2] / d);
  int alpha = std::max(0, 255 - (255 - a) * c / 255);
  // Nearly opaque becomes opaque, because DrawFadeQuad starts its pictures only at exactly 255.
  if (alpha > 250) alpha = 255;
  out.a = static_cast<uint8_t>(alpha);
  return out;
}

void DrawFadeOverlay(bool throttled, bool present) {
  // Used up by a single call, throttled or not, whereas overlayBlocked holds until it is cleared.
  if (g.skipNextOverlay) {
    g.skipNextOverlay = 0;
    return;
  }
  if (g.overlayBlocked) return;
  const int64_t now = CounterMs();
  if (throttled && g.overlayDrawn && now - g.lastOverlayMs < kRedrawIntervalMs) return;
  g.overlayDrawn = true;
  g.lastOverlayMs = now;
  if (throttled) {
    TheCamera.UpdateFade();
    // For the first second after StartFadeToBlack a throttled call moves the fade on but draws
    // nothing, so a short load shows no overlay from here.
    if (g.fadeStartMs != 0 && CFrameTimer::GetRealTimeMs() - g.fadeStartMs < kFadeStartHoldMs)
      return;
  }

  float a = TheCamera.fadeAlpha;
  a = (a > 0.0f) ? std::min(a, 255.0f) : 0.0f;  // NaN and negatives read as clear
  const int brightness = CPreferences::s_record.brightness;
  const int c = std::clamp(brightness, 150, 255);
  const bool menu = IsAnyFrontEndMenuShowing();

  if (a == 0.0f) {
    // With no fade, a brightness under 255 still needs a dark layer: 215 gives alpha 40, and
    // anything under 150 gives 105. Throttled calls and open menus go without it.
    if (brightness < 255 && !throttled && !menu) {
      LoadLoadingPicture(nullptr);
      SetOverlayRenderStates();
      DrawVirtualScreenQuad(CColourRGBA{0, 0, 0, static_cast<uint8_t>(std::max(0, 255 - c))},
                            nullptr);
    }
    return;
  }

  StopAllPadVibration();
  LoadLoadingPicture(nullptr);
  CColourRGBA colour = FadeOverlayColour(a, brightness, menu, TheCamera.fadeColour);

  Begin2DPass();
  SetDefaultRenderStates();
  SetOverlayRenderStates();
  // Has to run before the quad below: it may load or drop the fade picture, and it turns the
  // colour white so that a picture is drawn untinted.
  DrawFadeQuad(colour);
  DrawVirtualScreenQuad(colour, g.fadePicture);
  CTextFont::DrawQueuedText();
  if (present) {
    DrawOnScreenMessages();
    EndAndDisplayFrame();
  }
}

void DrawFadeQuad(CColourRGBA& colour) {
  const int64_t now = CounterMs();
  const int64_t elapsed = now - g.lastPictureMs;
  g.lastPictureMs = now;
  if (colour.a != 255) {
    // A fade that is not opaque drops the picture and disarms the cycle, so the next full fade
    // begins with a fresh countdown.
    g.fadePicture = nullptr;
    g.armed = 0;
  } else {
    // A clock that ran backwards empties the countdown, so an armed cycle changes picture at once.
    g.pictureCountdownMs = elapsed < 0 ? 0 : g.pictureCountdownMs - elapsed;
    // The first opaque draw only advances the index and starts five seconds of plain colour;
    // loading waits for the countdown. From a fresh state the index goes to 1 here and to 2 at the
    // first load, which is fade03.
    if (!g.fadePicture && !g.armed) {
      g.pictureIndex = (g.pictureIndex + 1) % kFadePictures;
      g.pictureCountdownMs = kFadePictureMs;
      g.armed = 1;
    } else if (g.pictureCountdownMs < 1) {
      NextFadePicture();
    }
    if (CurrentFrontEnd().fontsLoaded && g.hintPicked) {
      CTextFont::SetDefaultStyle();
      CTextFont::SetSize(2);
      SetTextOutlineColour(CurrentFrontEnd().textOutlineColour);
      SetTextColour(CurrentFrontEnd().textColour);
      CTextFont::SetJustify(2);
      const ScreenPos at =
          AnchoredScreenPos(0.0f, -160.0f * CPreferences::s_scale2D[kScale2DY], 1, 2);
      CTextFont::PrintString(at.x, at.y, CTextDatabase::Lookup("RARC_LOADING"));
    }
  }
  if (g.fadePicture) {
    colour = CColourRGBA{255, 255, 255, colour.a};
    SetScissorRect(0.0f, 0.0f, static_cast<float>(g.fadePicture->GetWidth()),
                   static_cast<float>(g.fadePicture->GetHeight()));
  }
}

TexDictionary* GetFadeDictionary(int slot) { return CTxdStore::GetDictionary(slot); }

bool StartFadeToBlack() {
  // Refuses to start while a fade is already visible; the negated test refuses NaN too.
  if (!(TheCamera.fadeAlpha < 0.0001f)) return false;
  g.fadeStartMs = CFrameTimer::GetRealTimeMs();
  TheCamera.SetFadeColour(0, 0, 0, 255);
  TheCamera.Fade(0.0f, 1, 0);
  return true;
}

void ClearFadeNow(bool clearToBlackFirst) {
  g.fadeStartMs = 0;
  if (!clearToBlackFirst) return;
  TheCamera.SetFadeColour(0, 0, 0, 255);
  TheCamera.Fade(0.0f, 0, 0);
  CFrameTimer::Update(true);
  TheCamera.UpdateFade();
  CColourRGBA clear{0, 0, 0, 0};
  // Called for its effect on the state: alpha 0 drops the fade picture and disarms the cycle, and
  // nothing is drawn.
  DrawFadeQuad(clear);
}

void SetFadeOverlayBlocked(bool blocked) { g.overlayBlocked = blocked ? 1 : 0; }
void SetSkipNextFadeOverlay() { g.skipNextOverlay = 1; }

// --- Frame and clip -----------------------------------------------------------------------

bool BeginFrameCamera(bool use4By3) {
  if (ZelkoMain* app = GetApplication()) app->ClearBackground(0, 0, 0, 0);
  EndAndDisplayFrame();
  BeginRendererFrame();
  const float tanHalf = TanHalfFieldOfView();
  SetProjection(g_pMainCamera, nullptr, tanHalf, use4By3 ? 1.3333334f : TheCamera.GetAspectRatio());
  PrepareCamera(g_pMainCamera);
  return RwCamera::BeginRendering(g_pMainCamera);
}

void SetScissorRect(float left, float top, float right, float bottom) {
  // The half pixels round the left and top edges to the nearest pixel and pull the right and
  // bottom edges in: 0 to 256 becomes 0 to 255.
  SetImmediateClipRect(ClipRect2D{ClipCoordinate(left + 0.5f), ClipCoordinate(top + 0.5f),
                                  ClipCoordinate(right - 0.5f), ClipCoordinate(bottom - 0.5f)});
}

// --- Error box ----------------------------------------------------------------------------

int ShowErrorBox(const char* textKey) { return ShowBox(CTextDatabase::Lookup(textKey)); }

int ShowSystemError(const char* keyName) {
  return ShowBox(CTextDatabase::LookupByHash(ComputeNameHash(keyName)));
}

// --- State --------------------------------------------------------------------------------

const char* CurrentLoadingPictureName() { return g.spriteName; }
const CScreenSprite& GetLoadingSprite() { return g.sprite; }
int GetLoadingPictureSlot() { return g.splashSlot; }
bool IsLoadingFadeFlagSet() { return g.loadingFade != 0; }
bool IsLoadingScreenDrawn() { return g.loadingDrawn != 0; }
const NiTexture* GetCurrentFadePicture() { return g.fadePicture; }
int GetFadePictureIndex() { return g.pictureIndex; }
bool IsFadePictureCycleArmed() { return g.armed != 0; }
const char* GetFadeHintKey() { return g.hintKey.c_str(); }

// Drops the fade picture's reference and forgets both slot numbers. The slots are not deleted
// here; a later load asks for them by name again.
void ResetLoadingScreenState() { g = State{}; }
