/*
 * Creates, lays out, draws and destroys the HUD's components, and keeps the icon textures they
 * share. Initialise builds the components, loads their layout, resets them and then fills the icon
 * slots; Shutdown undoes this. Each frame Draw steps the prompt, sets the render states and walks
 * the kDrawOrder table, with the view mode, weapon scope and letterbox deciding which rows are
 * drawn. Nearly all state sits in CurrentHudState(), so the setters for prompts only store values
 * that the next Draw picks up. Components may be missing, and callers test for null.
 */
#include "hud/hud_manager.h"

#include <cstring>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "frontend/message_lines.h"
#include "hud/hud_generic_text.h"
#include "hud/hud_health_meter.h"
#include "hud/hud_social.h"
#include "hud/hud_weapons.h"
#include "hud/hud_time_cycle.h"
#include "hud/hud_tutorial.h"
#include "hud/hud_photo.h"
#include "hud/hud_radar.h"
#include "hud/hud_secondary_bar.h"
#include "hud/hud_script_text.h"
#include "hud/hud_state.h"
#include "hud/hud_text.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/objects/txd_store.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "world/streaming/streaming.h"

namespace {
constexpr MemoryTag kHudComponentsTag = 48;
constexpr int kRsTextureFilter = 9;
constexpr int kRsTextureAddress = 2;  // both U and V; state 1 is the raster
// A position in kDrawOrder, not a kind: row 20 holds kind 21. Adding or removing rows before it
// moves the moment when the scope's input is handled.
constexpr int kDrawOrderViewfinderIndex = 20;
const char* const kHudDictionary = "HUDElems";
const char* const kHudDictionaryFile = "TXD/HUDElems.NFT";

// Rows are drawn from first to last with the depth test off, so later ones cover earlier ones. The
// row with kind -1 ends the walk and must stay last. A kind without a row, such as 5, is not drawn
// by DrawComponents.
const HUDDrawOrderEntry kDrawOrder[] = {
    {39, 1, 1, {}}, {17, 0, 0, {}}, {10, 0, 0, {}}, {4, 1, 0, {}},  {0, 1, 0, {}},  {11, 1, 0, {}},
    {6, 0, 0, {}},  {3, 1, 0, {}},  {8, 1, 0, {}},  {12, 0, 0, {}}, {7, 0, 0, {}},  {20, 1, 0, {}},
    {37, 1, 0, {}}, {46, 1, 0, {}}, {38, 1, 0, {}}, {13, 0, 0, {}}, {14, 1, 1, {}}, {16, 1, 1, {}},
    {19, 1, 1, {}}, {18, 1, 1, {}}, {21, 1, 1, {}}, {22, 1, 1, {}}, {41, 1, 1, {}}, {9, 1, 1, {}},
    {2, 1, 1, {}},  {1, 1, 1, {}},  {42, 1, 1, {}}, {47, 0, 0, {}}, {44, 1, 1, {}}, {45, 1, 0, {}},
    {40, 0, 0, {}}, {-1, 0, 0, {}},
};

// Pad button bits of actions 0-15 and the icon slots they show.
struct ButtonSlot {
  int32_t bit;
  int slot;
};
// Pairs one mask bit with one slot: an action whose mask is 64 shows slot 10.
const ButtonSlot kPadButtonSlots[] = {
    {1, 19},  {2, 20},   {4, 21},   {8, 22},    {16, 23},  {32, 24},  {64, 10},   {128, 13},
    {256, 8}, {512, 11}, {1024, 9}, {2048, 12}, {4096, 4}, {8192, 5}, {16384, 6}, {32768, 7},
};
// The generic keyboard icon of each action 0-23 (-1 none).
const int kGenericIcons[24] = {15,  14,  16,  17,  142, 141, 138, 137, 139, 140, 144, 145,
                               143, 146, 150, 149, 147, 147, 148, 148, 147, 147, 148, 148};
// Key codes below kFirstGenericKeyCode have their own legend at code + 157, so code 65 uses slot
// 222.
constexpr int kKeyLegendBase = 157;
constexpr int32_t kFirstGenericKeyCode = 266;
constexpr int32_t kDiskErrorRetries = 3000;

// The streaming reader holds a failed channel with an error of 3000 or more.
bool DiskReadError() {
  const int32_t channel = GetStreamingReadErrorChannel();
  return channel != -1 && GetStreamingChannelRetryCount(channel) >= kDiskErrorRetries;
}
bool FirstPersonCamera() { return TheCamera.cameraMode == 2; }
bool CameraWidescreen() { return TheCamera.letterboxMode != 0; }

// Cuts long keys to kHudPromptKeySize - 1 characters and always ends the copy with a zero; a null
// key gives an empty one.
void CopyPromptKey(char* dest, const char* key) {
  size_t n = 0;
  if (key)
    while (n < kHudPromptKeySize - 1 && key[n]) ++n;
  if (n) std::memcpy(dest, key, n);
  dest[n] = 0;
}

void ClearPrompt() {
  HudState& s = CurrentHudState();
  for (auto& key : s.promptKeys) key[0] = 0;
  s.promptTime = 0.0f;
  s.promptFade = 0.0f;
}

// A null key for any line clears all the lines. They share one timer, so the last call decides:
// the first line set for 5 s and then the second for 2 s both end after 2 s.
void SetPromptLine(int line, const char* key, float seconds) {
  if (!key) {
    ClearPrompt();
    return;
  }
  CopyPromptKey(CurrentHudState().promptKeys[line], key);
  CurrentHudState().promptTime = seconds;
}

void PromptStep() {
  HudState& s = CurrentHudState();
  if (s.promptTime > 0.0f) {
    if (s.promptFade < 1.0f) {
      // The step grows with the fade itself: 0, 0.025, 0.1, 0.325, then about 1, so a prompt is
      // full after some four frames. It counts frames, while promptTime below follows the time
      // step.
      s.promptFade = s.promptFade + 2.0f * (s.promptFade + 0.0125f);
      if (s.promptFade > 1.0f) s.promptFade = 1.0f;
    }
    s.promptTime -= 0.02f * CFrameTimer::m_timeStep;
    if (s.promptTime < 0.0f) s.promptTime = 0.0f;
  } else {
    // Takes eight frames from 1 to 0. The keys are kept meanwhile, so the text can still be drawn
    // as it fades.
    s.promptFade -= 0.14f;
    if (s.promptFade < 0.0f) s.promptFade = 0.0f;
  }
  if (s.promptFade > 0.0f) {
    ShowHudPromptText(s.promptKeys[0]);
    ShowHudPromptSecondText(s.promptKeys[1]);
    ShowHudPromptThirdText(s.promptKeys[2]);
  }
}

void DrawKind(int kind) {
  if (HUDComponent* c = HUDManager::GetComponent(kind)) c->Draw();
}

// Each row passes through the modes in turn, and the first that applies decides: restricted view,
// then scope mode 2, then letterbox. Rows marked restricted go on to the later tests, so in a
// restricted view with a letterbox a row needs both flags.
void DrawComponents(bool restricted) {
  HUDWeapons* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons);
  const int scope = weapons ? weapons->scopeMode : 0;
  const bool widescreen = CameraWidescreen();
  for (int i = 0; kDrawOrder[i].kind >= 0; ++i) {
    const HUDDrawOrderEntry& e = kDrawOrder[i];
    if (restricted && !e.restricted) {
      // Two kinds without the restricted flag can still show: the tutorial in scope mode 1, and
      // the secondary bar when it asks for it.
      if (e.kind == kHudTutorial && scope == 1) DrawKind(e.kind);
      if (e.kind == kHudSecondaryBar) {
        const auto* bar = HUDManager::Get<HUDSecondaryHealthBar>(e.kind);
        if (bar && bar->ShowsInFirstPerson()) DrawKind(e.kind);
      }
      continue;
    }
    if (scope == 2) {
      // The scope can only be 2 if weapons was found, so the pointer needs no test here. The row
      // at this index must keep its restricted flag, or the continue above would skip the input in
      // a restricted view.
      if (i == kDrawOrderViewfinderIndex) weapons->HandleInput();
      if (e.letterbox) DrawKind(e.kind);
      continue;
    }
    if (widescreen) {
      const auto* tutorial =
          e.kind == kHudTutorial ? HUDManager::Get<HUDTutorial>(e.kind) : nullptr;
      if (e.letterbox || (tutorial && tutorial->ShowsInLetterbox())) DrawKind(e.kind);
      continue;
    }
    DrawKind(e.kind);
  }
}

HUDScriptText* BigText() { return HUDManager::Get<HUDScriptText>(kHudBigScriptText); }
HUDScriptText* SmallText() { return HUDManager::Get<HUDScriptText>(kHudSmallScriptText); }
}  // namespace

bool HUDManager::s_restrictedMode = false;
float HUDManager::s_weaponDisplayScale = 1.0f;

// The completion message has no allow flag yet: showing is blocking.
bool HUDCompletionMessageBlocksText() { return svc::Minigames().ShowingCompletionMessage(); }
const HUDDrawOrderEntry* HUDDrawOrder() { return kDrawOrder; }

void HUDManager::Initialise() {
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    CurrentHudState().dictionarySlot = CTxdStore::FindOrAddSlot(kHudDictionary);
    if (CurrentHudState().dictionarySlot >= 0) {
      CTxdStore::LoadSlotFile(CurrentHudState().dictionarySlot, kHudDictionaryFile);
      CTxdStore::AddSlotRef(CurrentHudState().dictionarySlot);
    }
  }
  {
    ScopedMemoryTag tag(kHudComponentsTag);
    for (int kind = 0; kind < kHudKindCount; ++kind) {
      // Deleting first lets Initialise run again without leaking the earlier components.
      delete CurrentHudState().components[kind];
      CurrentHudState().components[kind] = CreateHUDComponent(kind);
    }
    // The layout goes into components that already exist, so it follows the loop above. Reset
    // comes after and also sets the initialised flag.
    LoadLayout();
    Reset();
  }
  for (NiTexturePtr& icon : CurrentHudState().icons) icon = nullptr;
  {
    ScopedMemoryTag tag(MemoryTagName::kUserInterface);
    // The caller's current dictionary is put back once the icons are found.
    TexDictionary* kept = CTxdStore::GetCurrent();
    if (CurrentHudState().dictionarySlot >= 0)
      CTxdStore::MakeCurrent(CurrentHudState().dictionarySlot);
    const TexDictionary* hud = CurrentHudState().dictionarySlot >= 0
                                   ? CTxdStore::GetDictionary(CurrentHudState().dictionarySlot)
                                   : nullptr;
    // The common table is read second, so it wins where both name the same slot. A negative slot
    // ends each table.
    const HUDIconName* tables[2] = {HUDKeyLegendNames(CPreferences::s_record.textLanguage),
                                    HUDCommonIconNames()};
    for (const HUDIconName* table : tables) {
      for (const HUDIconName* e = table; e->slot >= 0; ++e) {
        if (e->slot >= kHudIconSlotCount) continue;
        // The mask is the alpha of the picture; the dictionary keeps the
        // pictures whole, so the name alone finds them.
        CurrentHudState().icons[e->slot] = FindDictionaryTexture(hud, e->name);
      }
    }
    // Fills slots 28 to 35, which GetButtonIcon shows for pad actions 16 to 23. Action 20, for
    // example, takes slot 32, a copy of slot 14.
    const int copies[8] = {15, 16, 15, 16, 14, 17, 14, 17};
    for (int i = 0; i < 8; ++i)
      CurrentHudState().icons[28 + i] = CurrentHudState().icons[copies[i]];
    CTxdStore::SetCurrentDictionary(kept);
  }
  ScopedMemoryTag tag(kHudComponentsTag);
  CMessageLines::Initialise();
}

void HUDManager::LoadLayout() {
  const int language = CPreferences::s_record.textLanguage;
  const char* file = language == kLanguageJapanese  ? "Config\\hdt\\hud_datj.htb"
                     : language == kLanguageRussian ? "Config\\hdt\\hud_datr.htb"
                                                    : "Config\\hdt\\hud_data.htb";
  HtbArchive* archive = LoadHtbArchive(file);
  // With no archive the components keep the layout values they already have.
  if (!archive) return;
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    if (HUDComponent* c = CurrentHudState().components[kind])
      archive->LoadRecord(c, GetHUDComponentKindName(kind));
  }
  DeleteHtbArchive(archive);
}

// Does not reload the layout. Setting the initialised flag here is what lets Draw and DrawFrame
// work.
void HUDManager::Reset() {
  s_weaponDisplayScale = 1.0f;
  s_restrictedMode = false;
  CurrentHudState().promptKeys[0][0] = 0;
  CurrentHudState().promptTime = 0.0f;
  CurrentHudState().promptFade = 0.0f;
  for (HUDComponent* c : CurrentHudState().components)
    if (c) c->Reset();
  CurrentHudState().initialised = true;
}

void HUDManager::Shutdown() {
  CMessageLines::Stop();
  HUDRadar::Shutdown();
  for (HUDComponent*& c : CurrentHudState().components) {
    delete c;
    // Nulling the pointer makes GetComponent answer null afterwards and a second Shutdown harmless
    // to this array.
    c = nullptr;
  }
  // The icon references are dropped before the dictionary they came from is deleted.
  for (NiTexturePtr& icon : CurrentHudState().icons) icon = nullptr;
  if (CurrentHudState().dictionarySlot >= 0)
    CTxdStore::DeleteSlot(CurrentHudState().dictionarySlot);
  CurrentHudState().dictionarySlot = -1;
  CurrentHudState().initialised = false;
}

bool HUDManager::IsInitialised() { return CurrentHudState().initialised; }

HUDComponent* HUDManager::GetComponent(int kind) {
  if (kind < 0 || kind >= kHudKindCount) return nullptr;
  return CurrentHudState().components[kind];
}

int HUDManager::CountVisibleComponents() {
  int n = 0;
  for (const HUDComponent* c : CurrentHudState().components)
    if (c && c->IsVisible()) ++n;
  return n;
}

int HUDManager::VisibleAtLastDraw() { return CurrentHudState().visibleAtLastDraw; }

// While a disk read error holds, everything but the text kind at the end is skipped. The prompt
// does not advance either, so its time is not used up.
void HUDManager::Draw() {
  if (!CurrentHudState().initialised) return;
  CurrentHudState().drawnThisFrame = true;
  // Without the player's view mode the flag stays as the frame code left it.
  bool viewRestricted = false;
  if (svc::Peds().PlayerViewRestricted(viewRestricted)) s_restrictedMode = viewRestricted;
  CurrentHudState().visibleAtLastDraw = CountVisibleComponents();
  if (!DiskReadError()) {
    const bool restricted = s_restrictedMode || FirstPersonCamera();
    if (restricted) {
      if (!CameraWidescreen())
        if (HUDWeapons* weapons = Get<HUDWeapons>(kHudWeapons)) weapons->DrawScopeOverlay();
    } else {
      if (HUDPhoto* photo = Get<HUDPhoto>(kHudPhotography)) photo->viewfinderActive = false;
      svc::Peds().SetPlayerPhotoFlag(true);
    }
    PromptStep();
    // These states hold for all the drawing below and are not put back here. With depth test and
    // depth writes off, call order alone decides what covers what.
    RwSetRenderState(kRsTextureFilter, 2);
    RwSetRenderState(kRsTextureAddress, 3);
    RwSetRenderState(kRsVertexAlpha, 1);
    RwSetRenderState(kRsZTest, 0);
    RwSetRenderState(kRsZWrite, 0);
    if (CPreferences::s_record.hudShown) {
      svc::Story().PostCharacterTriggerPrompt();
      CMessageLines::Post();
      DrawComponents(restricted);
      // Cleared after the components are drawn, so a request to fade in lasts for one shown frame.
      if (HUDSocialErrands* errands = Get<HUDSocialErrands>(kHudSocialErrands))
        errands->fadeIn = false;
      HUDRadar* radar = Get<HUDRadar>(kHudRadar);
      // The radar gets this extra pass when it is hidden or locked, after the normal walk over the
      // rows.
      if (radar && (!radar->IsVisible() || radar->locked)) radar->DrawHiddenPass();
    }
  }
  // Stands outside the disk-error and hudShown tests, so this text is handled even when the rest
  // of the HUD is not drawn.
  if (HUDText* text = Get<HUDText>(kHudText)) {
    text->Draw();
    text->ClearAll();
  }
}

void HUDManager::DrawFrame() {
  if (CurrentHudState().initialised) DrawKind(kHudEntityHealth);
}

bool HUDManager::IsShopScreenOpen() {
  for (int kind : {kHudClothing, kHudBarber, kHudTattoo}) {
    const HUDComponent* c = GetComponent(kind);
    if (c && c->IsVisible()) return true;
  }
  return false;
}

// Pairs with RestoreVisibility. A second save before the restore would record everything as
// hidden, as the first one has just hidden it.
void HUDManager::SaveVisibility(int exceptKind) {
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    HUDComponent* c = CurrentHudState().components[kind];
    if (kind == exceptKind || !c) continue;
    CurrentHudState().savedVisible[kind] = c->IsVisible();
    c->SetVisible(false);
  }
}

// Needs the same exceptKind as the save. A kind left out there but not here would get whatever an
// earlier save stored for it.
void HUDManager::RestoreVisibility(int exceptKind) {
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    HUDComponent* c = CurrentHudState().components[kind];
    if (kind != exceptKind && c) c->SetVisible(CurrentHudState().savedVisible[kind]);
  }
}

// Uses the same savedVisible array as SaveVisibility, so the two pairs must not be nested: the
// inner save would overwrite the outer one.
void HUDManager::StoreVisibilityAndLocks() {
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    if (const HUDComponent* c = CurrentHudState().components[kind]) {
      CurrentHudState().savedVisible[kind] = c->IsVisible();
      CurrentHudState().savedLocked[kind] = c->locked;
    }
  }
}

// Stores nothing itself, so StoreVisibilityAndLocks has to run before it if the old state is to
// come back.
void HUDManager::HideAllForMonitor() {
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    HUDComponent* c = CurrentHudState().components[kind];
    if (!c || kind == kHudBigScriptText || kind == kHudSmallScriptText) continue;
    c->SetVisible(false);
    c->locked = true;
  }
}

void HUDManager::RestoreVisibilityAndLocks() {
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    if (HUDComponent* c = CurrentHudState().components[kind]) {
      c->SetVisible(CurrentHudState().savedVisible[kind]);
      c->locked = CurrentHudState().savedLocked[kind];
    }
  }
}

// This and the script text functions below do nothing when the component is missing.
void HUDManager::AddBigScriptTextNumber(float value) {
  if (HUDScriptText* t = BigText()) t->AddNumber(value);
}
void HUDManager::AddBigScriptTextKey(const char* key) {
  if (HUDScriptText* t = BigText()) t->AddKey(key);
}
void HUDManager::AddBigScriptTextString(const char16_t* text) {
  if (HUDScriptText* t = BigText()) t->AddString(text);
}
void HUDManager::ClearBigScriptText() {
  if (HUDScriptText* t = BigText()) t->Clear();
}
bool HUDManager::IsBigScriptTextShowing() {
  const HUDScriptText* t = BigText();
  return t && t->IsShowing();
}
void HUDManager::AddSmallScriptTextNumber(float value) {
  if (HUDScriptText* t = SmallText()) t->AddNumber(value);
}
void HUDManager::AddSmallScriptTextKey(const char* key) {
  if (HUDScriptText* t = SmallText()) t->AddKey(key);
}
void HUDManager::AddSmallScriptTextString(const char16_t* text) {
  if (HUDScriptText* t = SmallText()) t->AddString(text);
}
void PrintBigScriptText(const char* key, float seconds) {
  if (HUDScriptText* t = BigText()) t->Print(key, seconds);
}
void PrintSmallScriptText(const char* key, float seconds) {
  if (HUDScriptText* t = SmallText()) t->Print(key, seconds);
}

// The tiny time lasts for a single frame, so the caller has to repeat this every frame to keep the
// prompt up; once it stops, the fade runs out.
void HUDManager::SetPromptKey(const char* key) { SetPromptLine(0, key, 0.001f); }
void HUDManager::SetPromptKeyTimed(const char* key, float seconds) {
  SetPromptLine(0, key, seconds);
}
void HUDManager::SetPromptSecondKey(const char* key, float seconds) {
  SetPromptLine(1, key, seconds);
}
void HUDManager::SetPromptThirdKey(const char* key, float seconds) {
  SetPromptLine(2, key, seconds);
}
// The key stays stored after its time is over; GetPromptFade tells whether it still shows.
const char* HUDManager::GetPromptKey() { return CurrentHudState().promptKeys[0]; }
float HUDManager::GetPromptFade() { return CurrentHudState().promptFade; }

// The state keeps ownership, so the pointer should not be held past Shutdown or a new Initialise.
NiTexture* HUDManager::GetIcon(int slot) {
  if (slot < 0 || slot >= kHudIconSlotCount) return nullptr;
  return CurrentHudState().icons[slot].Get();
}

// With a pad, the action's mask picks the slot; on the keyboard, its key code does. isGenericIcon
// may be null and is only ever set to true, so the caller must start it at false. Null means there
// is no icon to show.
NiTexture* HUDManager::GetButtonIcon(int action, bool* isGenericIcon, bool padInUse,
                                     int mapSelector) {
  if (padInUse) {
    if (action >= 0 && action <= 15) {
      const int32_t bit = CControllerSettings::s_padMasks[action];
      // Only a mask of exactly one listed bit matches; a combination of bits gives null.
      for (const ButtonSlot& b : kPadButtonSlots)
        if (b.bit == bit) return GetIcon(b.slot);
      return nullptr;
    }
    if (action >= 16 && action <= 23) return GetIcon(28 + action - 16);
    if (action == 25) return GetIcon(26);
    if (action == 26) return GetIcon(27);
    return nullptr;
  }
  const auto code = [&](int a) {
    if (a < 0 || a >= kKeyMapActions) return int32_t{-1};
    return CControllerSettings::GetActiveButtonMap(mapSelector != 0)[a];
  };
  const auto generic = [&](int slot) {
    if (isGenericIcon) *isGenericIcon = true;
    return GetIcon(slot);
  };
  if (action == 25 || action == 26) {
    // Actions 25 and 26 each stand for four others: 16, 17, 20 and 21, or 18, 19, 22 and 23. If
    // those four hold exactly the codes below, one shared picture replaces the generic one.
    const int first = action == 25 ? 16 : 18;
    if (code(first) == 264 && code(first + 1) == 262 && code(first + 4) == 265 &&
        code(first + 5) == 263)
      return GetIcon(151);
    return generic(action == 25 ? 147 : 148);
  }
  const int32_t c = code(action);
  // A negative code means unmapped or out of range and gives null.
  if (c < kFirstGenericKeyCode) return c < 0 ? nullptr : GetIcon(c + kKeyLegendBase);
  // kGenericIcons has 24 entries, and the key map's own bound is a different constant, so the
  // action is checked again.
  if (action < 0 || action >= 24) return nullptr;
  return generic(kGenericIcons[action]);
}

NiTexture* GetButtonIconForCurrentDevice(int action) {
  bool generic = false;
  return HUDManager::GetButtonIcon(action, &generic, IsPadXInput(kPrimaryPad), 0);
}
