#pragma once
// The single owner of the 48 HUD components: it loads their layout records
// and the icon textures, draws them each frame in one fixed order, and
// offers the visibility, script-text, prompt and icon services that game code
// and scripts use without naming a component.
#include <cstdint>

#include "engine/core/ni_texture.h"
#include "hud/hud_component.h"

constexpr int kHudIconSlotCount = 423;
constexpr int kHudPromptKeySize = 16;

struct HUDIconName {
  int32_t slot;
  const char* name;
  const char* mask;  // "" for none
};

struct HUDDrawOrderEntry {
  int32_t kind;
  uint8_t restricted;  // drawn in restricted mode
  uint8_t letterbox;   // drawn in letterbox and photo modes
  uint8_t reserved[2];
};
static_assert(sizeof(HUDDrawOrderEntry) == 8);

class HUDManager {
 public:
  static void Initialise();
  static void Reset();
  static void Shutdown();
  static bool IsInitialised();
  static void LoadLayout();
  static void Draw();
  // The frame's own HUD drawing before the overlays: the entity health
  // rings, which the draw order leaves out.
  static void DrawFrame();
  static bool IsShopScreenOpen();

  // Null for kinds outside 0-47 or before Initialise.
  static HUDComponent* GetComponent(int kind);
  template <class T>
  static T* Get(int kind) {
    return static_cast<T*>(GetComponent(kind));
  }
  static int CountVisibleComponents();
  // The count as the last Draw found it; kept past Shutdown.
  static int VisibleAtLastDraw();

  static void SaveVisibility(int exceptKind);
  static void RestoreVisibility(int exceptKind);
  static void StoreVisibilityAndLocks();
  static void HideAllForMonitor();
  static void RestoreVisibilityAndLocks();

  static void AddBigScriptTextNumber(float value);
  static void AddBigScriptTextKey(const char* key);
  static void AddBigScriptTextString(const char16_t* text);
  static void ClearBigScriptText();
  static bool IsBigScriptTextShowing();
  static void AddSmallScriptTextNumber(float value);
  static void AddSmallScriptTextKey(const char* key);
  static void AddSmallScriptTextString(const char16_t* text);

  static void SetPromptKey(const char* key);
  static void SetPromptKeyTimed(const char* key, float seconds);
  static void SetPromptSecondKey(const char* key, float seconds);
  static void SetPromptThirdKey(const char* key, float seconds);
  static const char* GetPromptKey();
  static float GetPromptFade();

  static NiTexture* GetButtonIcon(int action, bool* isGenericIcon, bool padInUse, int mapSelector);
  static NiTexture* GetIcon(int slot);

  static bool s_restrictedMode;
  static float s_weaponDisplayScale;
};

void PrintBigScriptText(const char* key, float seconds);
void PrintSmallScriptText(const char* key, float seconds);
NiTexture* GetButtonIconForCurrentDevice(int action);
// HUD text lines 1 and 3 wait while a completion message shows without its
// allow flag.
bool HUDCompletionMessageBlocksText();

// The icon name tables: the common one and the keyboard legends of a
// language setting.
const HUDIconName* HUDCommonIconNames();
const HUDIconName* HUDKeyLegendNames(int language);
const HUDDrawOrderEntry* HUDDrawOrder();

// The shell's calls (start-up, frame and shutdown).
void ReleaseHUD();
void HUDRestartReset();
void HUDEndOfFrame();
// The HUD over a hidden world while a full-screen page (the diary) is open.
void DrawFullScreenHUD();
void LoadHUDInventoryTextures();
void ResetRadarBlips();
void SetRadarChapter(int chapter);
void InitialiseRadar();
void ReleaseRadar();
void ResetHUDComponent();
// The frame code's restricted-mode flag, set before each draw.
void SetHUDItemVisible(bool restricted);
// Missions step only while no shop screen is open.
bool IsHUDBusy();
// An open full-screen page hides the world.
bool IsFullScreenHUDOpen();
bool RadarExists();
bool HUDInventoryExists();
// A HUD icon texture by slot, null when none is loaded.
const NiTexture* GetHUDTexture(int slot);
// No components, icons or prompt; no full-screen page.
void ResetHudState();
// The components' visibility, locks and the prompt.
uint64_t HashHudState(uint64_t hash);
