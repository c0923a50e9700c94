/*
 * Answers the rest of the game's questions and requests about the HUD, texts, menus, photo album
 * and radar by passing them to whichever component or system holds the state. HUD components are
 * looked up again on each call, and a missing one turns the request into no action or a neutral
 * answer such as null, 0, -1 or false. Text parameters take two paths: they are pushed to
 * CTextFont for the next expansion and mirrored in g_params so that RepushTextParams can supply
 * them a second time. Parameters must therefore be pushed before DrawText or FormatText, which
 * mark the set as finished. Mission questions share one dialog, and its owner field decides which
 * mission slot may read or close it.
 */
#include "hud/hud_provider.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "frontend/front_end.h"
#include "hud/hud_button_history.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "frontend/font.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_state.h"
#include "frontend/message_lines.h"
#include "frontend/question_dialog.h"
#include "frontend/text_database.h"
#include "hud/hud_component.h"
#include "hud/hud_detention.h"
#include "hud/hud_entity_health.h"
#include "hud/hud_inventory.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_shop_impl.h"
#include "hud/hud_tagging_meter.h"
#include "hud/hud_script_text.h"
#include "hud/hud_money.h"
#include "hud/hud_secondary_bar.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "hud/hud_small_components.h"
#include "hud/hud_text.h"
#include "hud/hud_tutorial.h"
#include "hud/hud_weapons.h"
#include "hud/photo_album.h"
#include "render/world_markers.h"
#include "services/minigame_service.h"

// The renderer asks:
const char16_t* HudProvider::LookupText(const char* key) { return CTextDatabase::Lookup(key); }

// A null or empty name leaves the scene table that is already loaded in place.
void HudProvider::LoadConversationTable(const char* name) {
  if (name && *name) CTextDatabase::LoadSceneTableByName(name);
}
void HudProvider::UnloadConversationTable() { CTextDatabase::UnloadSceneTable(); }

void HudProvider::PostTextLine(int line, const char* key) {
  if (HUDText* text = HUDManager::Get<HUDText>(kHudText)) text->SetLine(line, key);
}

void HudProvider::SetMessageLine(const char* key, uint32_t ms) {
  if (key) CMessageLines::SetLine(key, ms, 0);
}

void HudProvider::ShowPromptText(const char* key) { ShowHudPromptText(key); }

// Either output pointer may be null if the caller wants only the other value. Without a player
// neither is written, so the caller must check the result before using them.
bool HudProvider::BalanceMeter(float* offset, float* width) {
  const CPlayerPed* player = FindPlayerPed();
  if (!player) return false;
  if (offset) *offset = player->balanceMeter.position;
  if (width) *width = player->balanceMeter.limit;
  return true;
}

// This reads pauseMenuShowing, while FrontEndActive reads pauseMenuActive and the start and select
// flags. The two tests are not interchangeable.
bool HudProvider::IsFrontEndActive() {
  return IsAnyFrontEndMenuShowing() || CurrentFrontEnd().pauseMenuShowing != 0;
}

// A menu is up, and the game time of the last frame one was: opening a menu
// stops the game timer, so that time is when it opened and, once it closes,
// when it closed.
bool HudProvider::FrontEndActive(bool* active, uint32_t* lastChangeMs) {
  // Both outputs are written without a null test, so callers must pass valid pointers. The result
  // is true on every path; the answer itself is in *active.
  const FrontEndState& fe = CurrentFrontEnd();
  *active = fe.startMenuActive || fe.pauseMenuActive || fe.selectMenuActive;
  *lastChangeMs = LastMenuFrameMs();
  return true;
}

// The text database's texts are UTF-16; the completion categories compare
// the first letters of plain names.
const char* HudProvider::LookupPlainText(const char* key) {
  // The buffer is static and shared by all callers, so a result holds only until the next call.
  // Compare or copy it before looking up a second key.
  static char plain[64];
  char16_t wide[64];
  TextValueToWide(CTextDatabase::Lookup(key), wide, 64);
  size_t n = 0;
  // The bound keeps one byte for the terminator, so at most 63 characters come out. A unit from
  // 0x80 up becomes a single '?', which keeps the character positions: 'é' (0xE9) in third place
  // gives '?' in third place.
  for (; wide[n] && n + 1 < sizeof plain; ++n)
    plain[n] = wide[n] < 0x80 ? static_cast<char>(wide[n]) : '?';
  plain[n] = 0;
  return plain;
}

// A kind with no component counts as not visible.
bool HudProvider::HudComponentVisible(int32_t kind) {
  const HUDComponent* c = HUDManager::GetComponent(kind);
  return c && c->IsVisible();
}

// Flags A, B and C of the track are the prompt's pulse, its text and its
// animation, in that order.
void HudProvider::ShowStruggleButton(int32_t button, const char* text, int32_t mode,
                                     const uint8_t* flags) {
  auto* b = HUDManager::Get<HUDStruggleButton>(kHudStruggleButton);
  if (!b) return;
  b->SetVisible(true);
  b->pulse = 0.0f;
  b->action = button;
  // A null text is replaced by the literal "NONE" before it reaches the component.
  b->SetText(text ? text : "NONE");
  b->displayMode = mode;
  // Null flags leave the pulse, text and animation settings as the previous show left them. When
  // given, the array must hold at least three entries.
  if (flags) {
    b->autoPulse = flags[0] != 0;
    b->showText = flags[1] != 0;
    b->animate = flags[2] != 0;
  }
}

void HudProvider::HideStruggleButton() {
  if (HUDComponent* b = HUDManager::GetComponent(kHudStruggleButton)) b->SetVisible(false);
}

void HudProvider::InventoryMessage(int32_t model, int32_t oldCount, int32_t newCount, bool force) {
  if (auto* inv = HUDManager::Get<HUDInventory>(kHudInventory))
    inv->ShowItemChange(model, oldCount, newCount, force);
}

void HudProvider::PickupCannotCarry(int32_t model) {
  if (auto* inv = HUDManager::Get<HUDInventory>(kHudInventory)) inv->ShowCarryLimit(model);
}

// A health pickup is shown as one of it gained.
void HudProvider::ShowPickupItem(int32_t model) {
  if (auto* inv = HUDManager::Get<HUDInventory>(kHudInventory))
    inv->ShowItemChange(model, 0, 1, false);
}

// The notice shows the piece's own name; the slot only found it.
void HudProvider::ShowClothingNotice(int32_t /*slot*/, uint32_t piece) {
  if (auto* inv = HUDManager::Get<HUDInventory>(kHudInventory))
    inv->ShowClothingPickup(static_cast<int>(piece));
}

// The counter rolls towards the money by itself: asking it again whether it
// shows is all a change needs.
void HudProvider::RefreshMoneyDisplay() {
  if (const HUDComponent* money = HUDManager::GetComponent(kHudMoney)) money->IsVisible();
}

void HudProvider::StopMissionTimer() { g_MissionTimer.Stop(); }

void HudProvider::SetHudPhotoCount(int32_t count) {
  // Out-of-range counts are pulled to the nearest limit instead of being refused: -3 is stored as
  // 0, and anything above kAlbumMaxPhotos as kAlbumMaxPhotos.
  TheAlbum().photoCount = std::clamp(count, 0, kAlbumMaxPhotos);
}

void HudProvider::SetRadarVisible(bool on) {
  if (HUDComponent* c = HUDManager::GetComponent(kHudRadar)) c->SetVisible(on);
}

// The audio manager asks:
bool HudProvider::FrontEndPaused() { return IsFrontEndPauseShowing(); }

// The stick track asks: the two mouse-steering choices of the controls screen.
bool HudProvider::CameraSteeringOption() { return CControllerSettings::s_camControlSteering != 0; }
bool HudProvider::LockMovementDirOption() { return CControllerSettings::s_lockMovementDir != 0; }

const NiTexture* HudProvider::ButtonIcon(int32_t button) {
  return GetButtonIconForCurrentDevice(button);
}

const NiTexture* HudProvider::HudIcon(int32_t slot) { return HUDManager::GetIcon(slot); }

const NiTexture* HudProvider::ItemIcon(int32_t model) { return GetItemIcon(model); }

void HudProvider::EndRadarHighlight() {
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) radar->ClearHighlight(-1);
}

// The album the photo mode keeps, for the album screen.
bool HudProvider::AlbumRefreshCount(bool createIfMissing) {
  return TheAlbum().RefreshCount(createIfMissing);
}
bool HudProvider::AlbumScrollTo(int32_t first) { return TheAlbum().ScrollTo(first); }
bool HudProvider::AlbumSelectPhoto(int32_t index) { return TheAlbum().SelectPhoto(index); }
bool HudProvider::AlbumDeletePhoto(int32_t index) { return TheAlbum().DeletePhoto(index); }
void HudProvider::AlbumUnloadThumbnails() { TheAlbum().UnloadThumbnails(); }
void HudProvider::AlbumUnloadAll() { TheAlbum().UnloadAll(); }
int32_t HudProvider::AlbumPhotoCount() { return TheAlbum().photoCount; }
int32_t HudProvider::AlbumSelected() { return TheAlbum().selected; }
int32_t HudProvider::AlbumWindowStart() { return TheAlbum().windowStart; }
const NiTexture* HudProvider::AlbumLargePicture() {
  // The loaded flag decides, not the texture pointer: a slot that is not marked loaded gives null.
  // The result is a plain pointer that holds no reference of its own, so ask again for each use
  // instead of storing it.
  const PhotoSlot& large = TheAlbum().large;
  return large.loaded ? large.texture.Get() : nullptr;
}
const NiTexture* HudProvider::AlbumThumbnail(int32_t entry) {
  // entry indexes the thumbnails array, not the whole album, so valid values run from 0 to
  // kAlbumThumbnails - 1. Others give null before the array is touched.
  if (entry < 0 || entry >= kAlbumThumbnails) return nullptr;
  const PhotoSlot& slot = TheAlbum().thumbnails[entry];
  return slot.loaded ? slot.texture.Get() : nullptr;
}
// The leading :: picks the free function of the same name. Without it this member would call
// itself without end. The same holds for the other forwards written this way.
void HudProvider::CreatePhotoTexture() { ::CreatePhotoTexture(); }
void HudProvider::ReleasePhotoTexture() { ::ReleasePhotoTexture(); }

const NiTexture* HudProvider::ControlIcon(int32_t button, int32_t device, bool* generic) {
  // The local flag receives the answer so that callers with no interest in it can pass null for
  // generic.
  bool isGeneric = false;
  const NiTexture* icon = HUDManager::GetButtonIcon(button, &isGeneric, device == 1, 0);
  if (generic) *generic = isGeneric;
  return icon;
}

// The game clock asks: each clock-stopping screen decides its own visibility.
bool HudProvider::ClockStoppingHudVisible() {
  for (int kind : {kHudClothing, kHudBarber, kHudTattoo})
    if (const HUDComponent* c = HUDManager::GetComponent(kind); c && c->IsVisible()) return true;
  return false;
}

// The missions ask: the banner is the minigames' completion message; "M_PASS" takes the
// passed look, every other key (failures, "DEAD", "SLEEP") the failed one, and a mission waiting
// on it goes on once it fades.
bool HudProvider::CompletionMessageShowing() { return svc::Minigames().ShowingCompletionMessage(); }
void HudProvider::ShowCompletionMessage(const char* key, const char* text) {
  // The key is tested for null before strcmp runs, so a null key takes the failed look instead of
  // being compared.
  svc::Minigames().ShowMissionCompletion(key, text, key && std::strcmp(key, "M_PASS") == 0);
}
bool HudProvider::CompletionMessageAllowsContinue() {
  return svc::Minigames().CompletionMessageFading();
}

// The missions ask:
void HudProvider::LoadMissionText(const char* file, int32_t textSlot) {
  char name[64];
  // Copies the name up to its first dot, using strcspn's result as the print precision:
  // "intro.dat" has 5 characters before the dot and gives "intro". A null file gives an empty
  // name, and names longer than 63 characters are cut to fit.
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(file ? std::strcspn(file, ".") : 0),
                file ? file : "");
  // Only slot 1 goes to the secondary table; any other value loads the main mission table.
  if (textSlot == 1)
    CTextDatabase::LoadSecondaryMissionTableByName(name);
  else
    CTextDatabase::LoadMissionTableByName(name);
}

// The :: reaches the free function; the unqualified name would find this member again and recurse.
void HudProvider::PrintBigScriptText(const char* key, float seconds) {
  ::PrintBigScriptText(key, seconds);
}

// The numbers go in before the print: a print over a shown text empties it first.
void HudProvider::PrintSmallScriptText(const char* key, float seconds, int32_t a, int32_t b) {
  HUDScriptText* text = HUDManager::Get<HUDScriptText>(kHudSmallScriptText);
  if (!text) return;
  // Clearing first drops numbers left from an earlier print, so a is the first number of this text
  // and b the second.
  text->Clear();
  text->AddNumber(static_cast<float>(a));
  text->AddNumber(static_cast<float>(b));
  text->Print(key, seconds);
}
// The :: is needed because the class has its own PrintSmallScriptText with four arguments, which
// would hide the free function that takes two.
void HudProvider::ShowScriptTextLine(const char* key, float seconds) {
  ::PrintSmallScriptText(key, seconds);
}

// The radar's blips, areas, legend and tiles:
namespace {
// May be null when no radar component exists, so each caller tests the result before using it.
HUDRadar* Radar() { return HUDManager::Get<HUDRadar>(kHudRadar); }
}  // namespace

const NiTexture* HudProvider::RadarIconSprite(int32_t icon) {
  HUDRadar* radar = Radar();
  return radar ? radar->IconSprite(icon) : nullptr;
}

// 0 is also the answer when there is no radar, so it cannot be used to tell a missing radar from
// one in view mode 0.
int32_t HudProvider::RadarViewMode() {
  const HUDRadar* radar = Radar();
  return radar ? radar->viewMode : 0;
}

// Only the radar's three views are modes.
void HudProvider::SetRadarViewMode(int32_t mode) {
  if (HUDRadar* radar = Radar(); radar && mode >= 0 && mode <= 2) radar->SetViewMode(mode);
}

// The full-screen map covers the screen's title.
bool HudProvider::RadarHidesMapTitle() {
  const HUDRadar* radar = Radar();
  return radar && radar->viewMode == 2;
}

// View mode 0 is skipped here, so only modes 1 and 2 are drawn through this call.
void HudProvider::DrawRadarMap() {
  if (HUDRadar* radar = Radar(); radar && radar->viewMode != 0) radar->Render();
}

void HudProvider::MapLoadScene(const CVector& p) {
  if (HUDRadar* radar = Radar()) radar->PreloadTilesAt(p.x, p.y, p.z);
}

void HudProvider::MapReset() {
  if (HUDRadar* radar = Radar()) radar->ReleaseAllTiles();
}

void HudProvider::RemoveBlips(int32_t kind, int32_t index) {
  if (HUDRadar* radar = Radar()) radar->RemoveBlipsForEntity(kind, index);
}

void HudProvider::ClearBlips() {
  if (HUDRadar* radar = Radar()) radar->ResetBlips();
}

void HudProvider::RefreshRadarForChapter() {
  if (HUDRadar* radar = Radar()) radar->OnSeasonChange();
}

// The argument is ignored: the work is the same refresh that RefreshRadarForChapter does.
void HudProvider::RefreshRadarMapMode(int32_t) {
  if (HUDRadar* radar = Radar()) radar->OnSeasonChange();
}

// The collectibles hold 0 for "no blip"; a live handle is never 0.
int32_t HudProvider::AddCollectibleBlip(int32_t objectHandle, uint32_t nameKey, int32_t sprite) {
  HUDRadar* radar = Radar();
  // A missing radar and a refused blip both come back as 0, so the collectible has one value to
  // test.
  if (!radar) return 0;
  const BlipHandle h = radar->AddBlipForCollectible(objectHandle, static_cast<int32_t>(nameKey), 0,
                                                    1, sprite, false);
  return h == kNoBlip ? 0 : h;
}

// The size is clamped before it is narrowed to a byte, because a float outside the byte's range
// has no defined conversion. 300 becomes 255, -4 becomes 0, and 12.9 loses its fraction and
// becomes 12.
void HudProvider::SetBlipSize(int32_t blip, float size) {
  if (HUDRadar* radar = Radar())
    radar->SetBlipSize(blip, static_cast<uint8_t>(std::clamp(size, 0.0f, 255.0f)));
}

void HudProvider::RemoveBlip(int32_t blip) {
  if (HUDRadar* radar = Radar()) radar->RemoveBlip(blip);
}

// Failure is -1 here, not the 0 that AddCollectibleBlip returns, so the two results must not be
// tested the same way.
int32_t HudProvider::AddPedBlip(int32_t pedHandle, int32_t icon) {
  HUDRadar* radar = Radar();
  if (!radar) return -1;
  const BlipHandle h = radar->AddBlipForEntity(2, pedHandle, 0, 1, icon, false);
  return h == kNoBlip ? -1 : h;
}

bool HudProvider::HasPedBlip(int32_t pedHandle) {
  const HUDRadar* radar = Radar();
  return radar && radar->HasPedBlip(pedHandle);
}

// Goes to a static member of HUDRadar, so no radar component has to exist. RadarClearCategories
// and RadarShowCategory work the same way.
void HudProvider::SetLegendEntry(int32_t entry, bool on) { HUDRadar::SetLegendCategory(entry, on); }

void HudProvider::SetIgnoreTargeting(bool on) {
  if (HUDEntityHealth* rings = HUDManager::Get<HUDEntityHealth>(kHudEntityHealth))
    rings->ignoreTarget = on;
}

void HudProvider::RadarClearCategories() { HUDRadar::ClearCategoryMask(); }
void HudProvider::RadarShowCategory(int32_t category) { HUDRadar::ShowCategory(category); }
// A mission's end: the radar's tiles read again for the chapter.
void HudProvider::RadarRefresh() {
  if (HUDRadar* radar = Radar()) radar->OnSeasonChange();
}

int32_t HudProvider::RadarAreaCodeAt(const CVector& p) { return FindRadarArea(p.x, p.y, p.z); }

// The callers give no colour: a pointer takes the mission yellow. The angle
// (radians) turns a ground icon; a kind-2 pointer reads it in degrees.
void HudProvider::RequestWorldMarker(uint8_t kind, const CVector& at, float size, float angle) {
  // The angle is passed twice, in degrees as x and in radians as z, so that either kind of marker
  // finds its own unit. A quarter turn of 1.5708 gives x of about 90 and z of 1.5708.
  const CVector direction(angle * 57.29578f, 0.0f, angle);
  CWorldMarkers::RequestMarker(kind, -1, 0, at, size, direction, -1, 255, 255, 0, nullptr, false,
                               0);
}

// Without a radar the result is false and out is left untouched.
bool HudProvider::BlipPosition(int32_t blip, CVector& out) {
  HUDRadar* radar = Radar();
  return radar && radar->GetBlipPosition(blip, out);
}

// ---- the text system's parameters and formatting ----------------------------

namespace {
// The parameters of the last text formatted, for the objective reminder's
// second showing.
struct TextParam {
  // Selects which member below is meaningful: string when true, number when false.
  bool text = false;
  float number = 0.0f;
  // Borrowed, never freed here. It points into the text database or into the ring in
  // PushTextParamText, so it is good only while that storage keeps the same text.
  const char16_t* string = nullptr;
};
struct TextParams {
  TextParam params[8];
  int count = 0;
  bool formatted = false;  // the next push starts a new set
};
TextParams g_params;
// As many slots as TextParams has places, so a full set of eight pushed texts still has a buffer
// each. A ninth push would overwrite the first.
constexpr int kTextRing = 8;
constexpr size_t kPushedTextUnits = 256;

void KeepParam(const TextParam& p) {
  // The old set is dropped at the first push after a format, not by the format itself. That delay
  // is what lets RepushTextParams read the values after the text has been shown.
  if (g_params.formatted) g_params = TextParams{};
  // Parameters past the eighth are not kept. They have still gone to CTextFont for the current
  // text, but RepushTextParams will not repeat them.
  if (g_params.count < 8) g_params.params[g_params.count++] = p;
}

// A UTF-16 text as UTF-8, cut at `size`.
void ToUtf8(const char16_t* in, char* out, int32_t size) {
  int32_t n = 0;
  // A null input skips the loop and gives an empty string.
  for (; in && *in; ++in) {
    const uint32_t c = *in;
    char bytes[3];
    int len = 1;
    if (c < 0x80) {
      bytes[0] = char(c);
    } else if (c < 0x800) {
      // Two bytes, the upper bits first. For 'é' (0xE9), the shift by 6 gives 3 and so 0xC3, and
      // the low six bits 0x29 give 0xA9.
      bytes[0] = char(0xC0 | c >> 6), bytes[1] = char(0x80 | (c & 0x3F)), len = 2;
    } else {
      // Three bytes of 4, 6 and 6 bits. The euro sign 0x20AC gives 2, 2 and 0x2C, and so the bytes
      // E2 82 AC.
      bytes[0] = char(0xE0 | c >> 12), bytes[1] = char(0x80 | (c >> 6 & 0x3F));
      bytes[2] = char(0x80 | (c & 0x3F)), len = 3;
    }
    // The whole character is tested before any byte of it is written, so the cut never splits a
    // sequence and a byte stays free for the terminator. With size 4 and "a€", n is 1 and len 3; 1
    // + 3 >= 4 stops the loop and leaves "a".
    if (n + len >= size) break;
    for (int i = 0; i < len; ++i) out[n++] = bytes[i];
  }
  if (size > 0) out[n] = 0;
}
}  // namespace

// Goes through the float push so that the value is both handed over and kept in one place.
// Integers beyond 16,777,216 may be rounded on the way.
void HudProvider::PushTextParamInt(int32_t value) { PushTextParamFloat(float(value)); }

void HudProvider::PushTextParamFloat(float value) {
  // Both steps are needed: the push feeds the next expansion, and KeepParam remembers the value
  // for RepushTextParams.
  CTextFont::PushNumberParam(value);
  KeepParam(TextParam{false, value, nullptr});
}

void HudProvider::PushTextParamKey(const char* key) {
  // The key is resolved now and only the resulting pointer is kept, so a later repeat does not
  // look the key up again.
  const char16_t* text = CTextDatabase::Lookup(key);
  CTextFont::PushStringParam(text);
  KeepParam(TextParam{true, 0.0f, text});
}

// Formatted texts live until the ring comes round; a frame's line pushes at most two.
void HudProvider::PushTextParamText(const char* text) {
  static char16_t ring[kTextRing][kPushedTextUnits];
  static int next = 0;
  char16_t* slot = ring[next];
  // Slots are reused in turn, with 7 followed by 0, and the ring is shared by all callers. A slot
  // is never released, only overwritten.
  next = (next + 1) % kTextRing;
  // A null text is pushed as an empty one and not skipped, so the parameters after it keep their
  // places.
  Utf8ToWide(reinterpret_cast<const uint8_t*>(text ? text : ""), slot, kPushedTextUnits);
  CTextFont::PushStringParam(slot);
  KeepParam(TextParam{true, 0.0f, slot});
}

// Preset position 0 is the first fixed style's place; without the font setups the text stands
// centred on the screen.
void HudProvider::PrintAtPresetPosition(const char16_t* text) {
  if (!text || !*text) return;
  // Set before either path, so the print does not start from the style the last text left behind.
  CTextFont::SetDefaultStyle();
  if (CTextFont::GetFixedStyle(0)) {
    CTextFont::PrintWithStyle(0, text, 0.0f);
    return;
  }
  CTextFont::SetJustify(kJustifyCentre);
  CTextFont::PrintString(320.0f, 240.0f, text, true);
}

void HudProvider::DrawText(const char* key, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                           uint8_t a) {
  // Set before the key is tested, so a call without a key also ends the set and the next push
  // begins a new one.
  g_params.formatted = true;
  if (!key || !*key) {
    CTextFont::ExpandText(nullptr, 0, nullptr);  // drops the pushed arguments
    return;
  }
  char16_t expanded[kPushedTextUnits * 2];
  CTextFont::ExpandText(expanded, kPushedTextUnits * 2, CTextDatabase::Lookup(key));
  CTextFont::SetDefaultStyle();
  SetTextColour(CColourRGBA{r, g, b, a});
  CTextFont::PrintString(x, y, expanded, true);
}

// Pushes straight to CTextFont and not through the PushTextParam methods. Those call KeepParam,
// which would reset the finished set while this loop reads it: with two values kept, the count
// would fall to 1 after the first push and the second would be lost.
void HudProvider::RepushTextParams() {
  for (int i = 0; i < g_params.count; ++i) {
    const TextParam& p = g_params.params[i];
    if (p.text)
      CTextFont::PushStringParam(p.string);
    else
      CTextFont::PushNumberParam(p.number);
  }
}

// A key the tables do not hold is not formatted: the asker shows the key.
bool HudProvider::FormatText(const char* key, char* buffer, int32_t size) {
  // Marked before the checks, so a refused text ends its parameter set just as a formatted one
  // does.
  g_params.formatted = true;
  if (!buffer || size <= 0 || !CTextDatabase::Contains(key)) {
    CTextFont::ExpandText(nullptr, 0, nullptr);  // the arguments pushed for it go with it
    return false;
  }
  // Two limits apply: the expansion is held to 512 units, then ToUtf8 cuts at the caller's size. A
  // unit can take three bytes, so the buffer may fill before size characters are written.
  char16_t expanded[512];
  CTextFont::ExpandText(expanded, 512, CTextDatabase::Lookup(key));
  ToUtf8(expanded, buffer, size);
  return true;
}

// ---- the save manager's boxes and questions ---------------------------------

namespace {
constexpr int kCentre = 2, kGeneric = 3;
// A save question's confirm calls while nobody has answered.
int32_t g_saveQuestionSteps = 0;

// The returned box belongs to the text just printed, so it is read at once, before another print
// can replace it.
TextBox PrintCentredKey(float y, const char* key, int colour) {
  PrintFrontEndKey(320.0f, y, key, colour, kCentre, kGeneric, false);
  return GetLastFrontEndTextBox();
}

void Box(const TextBox& around) {
  // The frame stands 6 outside the text at the sides and 4 above and below: text from (100, 50) to
  // (300, 70) gets a box from (94, 46) to (306, 74).
  DrawBorderedBox(around.left - 6.0f, around.top - 4.0f, around.right + 6.0f, around.bottom + 4.0f,
                  2.0f, CColourRGBA{16, 16, 16, 200}, CColourRGBA{128, 128, 235, 160});
}

void MessageBox(const char16_t* text, const char* promptKey) {
  SetFrontEndRenderStates();
  // The text is measured before anything is drawn because the box has to go down first; drawn
  // after the text, it would cover it. The measuring and printing calls must keep the same
  // position and alignment or the frame will not fit.
  const TextBox box = MeasureFrontEndText(320.0f, 120.0f, text, kFeWhite, kCentre, kGeneric, false);
  Box(box);
  PrintFrontEndText(320.0f, 120.0f, text, kFeWhite, kCentre, kGeneric, false);
  // Placed from the measured bottom, so a longer text moves the prompt down. The 8 clears the
  // frame, which reaches 4 below the text.
  if (promptKey) PrintCentredKey(box.bottom + 8.0f, promptKey, kFeLightBlue2);
}
}  // namespace

void HudProvider::ClearSaveScreen() { SetFrontEndRenderStates(); }

void HudProvider::ShowSaveMessageBox(const char* textKey, const char* promptKey) {
  MessageBox(CTextDatabase::Lookup(textKey), promptKey);
}

void HudProvider::ShowSaveQuestion(const char* questionKey, bool yes, const char* message,
                                   const char* promptKey) {
  SetFrontEndRenderStates();
  PrintCentredKey(270.0f, questionKey, kFeWhite);
  const float hiliteX = CPreferences::s_record.textLanguage == kLanguageJapanese ? 313.0f : 320.0f;
  // Drawn before the two answers so that they lie on top of it. Its heights 320 and 341 are the
  // rows of YES and NO below and must change together with them.
  PrintFrontEndKey(hiliteX, yes ? 320.0f : 341.0f, "FESA_HILITE", kFeWhite, kCentre, kGeneric,
                   false);
  PrintCentredKey(320.0f, "YES", yes ? kFeWhite : kFeLightBlue2);
  PrintCentredKey(341.0f, "NO", yes ? kFeLightBlue2 : kFeWhite);
  if (message) {
    char16_t wide[256];
    size_t n = 0;
    for (; message[n] && n + 1 < 256; ++n) wide[n] = char16_t(uint8_t(message[n]));
    wide[n] = 0;
    MessageBox(wide, promptKey);
  }
}

bool HudProvider::MenuUpPressed() { return IsMenuUpPressed(0); }
bool HudProvider::MenuDownPressed() { return IsMenuDownPressed(0); }

// Each call is one step of a question on screen. Nobody answering must not
// hold the start for ever: left that long, the question takes its default.
bool HudProvider::MenuConfirmPressed() {
  // The count is of calls, not of time, so this must be called once per step; calling it twice
  // would halve the wait. A press and the timeout both return true, so the caller then takes
  // whichever answer is highlighted. Both also reset the count, which gives the next question its
  // full wait.
  if (IsMenuAcceptPressed(0) || ++g_saveQuestionSteps >= kQuestionTimeoutFrames) {
    g_saveQuestionSteps = 0;
    return true;
  }
  return false;
}

void HudProvider::FormatSaveMessage(const char* body, const char* titleKey, int32_t number,
                                    char* out, int32_t size) {
  if (!out || size <= 0) return;
  // The order of the pushes sets the parameter places: the title comes first and, for "ERR_FULL",
  // the number second.
  if (titleKey) PushTextParamKey(titleKey);
  if (body && std::strcmp(body, "ERR_FULL") == 0) PushTextParamInt(number);
  // If the tables lack the key, FormatText has already dropped the pushed arguments, so the
  // fallback receives the original ones. The HudService:: qualifier selects that class's version
  // and keeps this method from calling itself.
  if (!FormatText(body, out, size))
    HudService::FormatSaveMessage(body, titleKey, number, out, size);
}

// ---- the missions' two-button question --------------------------------------

namespace {
// The exit question's buttons: X answers with the choice, Circle leaves it.
constexpr int32_t kQuestionSelectButton = 7;
constexpr int32_t kQuestionBackButton = 8;
}  // namespace

void HudProvider::OpenQuestion(const CMissionSlot* slot, const char* text, const char* buttons) {
  CQuestionDialog& dialog = TheQuestionDialog();
  dialog.Open(1, text, buttons, kQuestionSelectButton, kQuestionBackButton);
  // There is one dialog for all missions, and this field says whose it is. A second OpenQuestion
  // takes it over, after which the first slot's QuestionAnswer gives kQuestionNoAnswer and its
  // CloseQuestion does nothing.
  dialog.owner = slot;
  dialog.answerPending = 1;
}

int32_t HudProvider::QuestionAnswer(const CMissionSlot* slot) {
  CQuestionDialog& dialog = TheQuestionDialog();
  // Asking is also what runs the dialog's Update, and only the owner's call does so. An owner that
  // stops asking stops updating its question through here.
  return dialog.owner == slot ? dialog.Update() : kQuestionNoAnswer;
}

bool HudProvider::QuestionOnScreen(const CMissionSlot* slot) {
  const CQuestionDialog& dialog = TheQuestionDialog();
  return dialog.open && dialog.owner == slot;
}

void HudProvider::CloseQuestion(const CMissionSlot* slot) {
  CQuestionDialog& dialog = TheQuestionDialog();
  // A mission cleaning up after itself cannot close a question that another has opened since. Once
  // the owner is cleared below, a repeated close from the same slot ends here too.
  if (dialog.owner != slot) return;
  dialog.Close();
  dialog.answerPending = 0;
  dialog.owner = nullptr;
}

// Looks at the dialog alone, whoever owns it, unlike QuestionOnScreen.
bool HudProvider::PausedForQuestion() { return TheQuestionDialog().open != 0; }

bool HudProvider::FocusWeapon(int32_t* model) {
  const HUDWeapons* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons);
  if (!weapons || !model) return false;
  *model = weapons->selected;
  return true;
}

void HudProvider::SelectHudWeapon(int32_t weapon) {
  if (HUDWeapons* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons))
    weapons->SetSelectedWeapon(weapon);
}

void HudProvider::RefreshWeaponList() { RefreshHudWeaponList(); }

void HudProvider::SetWeaponListRubberBandBall() { SetHudWeaponListRubberBandBall(); }

bool HudProvider::WeaponHudLocked() {
  const HUDWeapons* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons);
  return weapons && weapons->hudLocked;
}

bool HudProvider::WeaponWheelOpen() {
  const HUDWeapons* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons);
  return weapons && weapons->wheelShown;
}

void ResetHudProviderState() {
  // Also drops the kept string pointers, so RepushTextParams pushes nothing until new parameters
  // arrive.
  g_params = TextParams{};
  g_saveQuestionSteps = 0;
}

void HudProvider::ShowPunishmentMessage(const char* key, int32_t points, bool force) {
  if (auto* meter = dynamic_cast<HUDDetention*>(HUDManager::GetComponent(kHudDetention)))
    meter->ShowOffence(key, points, force);
}

namespace {
HUDTutorial* TutorialBox() {
  // The cast gives null both when there is no component of this kind and when it is of another
  // class, so one null test covers both.
  return dynamic_cast<HUDTutorial*>(HUDManager::GetComponent(kHudTutorial));
}
}  // namespace

bool HudProvider::TutorialBoxBusy() {
  const HUDTutorial* box = TutorialBox();
  // A locked box counts as busy even while it is hidden.
  return box && (box->locked || box->IsVisible());
}

void HudProvider::ShowTutorialBox(const char* key, bool evenWhenHidden) {
  HUDTutorial* box = TutorialBox();
  if (!box) return;
  box->ShowMessage(key);
  if (!key || !key[0]) return;  // an empty key only clears the box
  box->SetVisible(true);
  // Written for each message shown, so a box does not inherit the letterbox setting of the one
  // before. The early return above leaves both this and the visibility unchanged for an empty key.
  box->showInLetterbox = evenWhenHidden;
}

void HudProvider::ResetTutorialBox() {
  if (HUDTutorial* box = TutorialBox()) box->Reset();
}

int32_t HudProvider::AddCoordBlip(int32_t kind, const CVector& at, int32_t icon, uint8_t option,
                                  int32_t mission) {
  HUDRadar* radar = Radar();
  if (!radar) return -1;
  const BlipHandle h = radar->AddBlipForCoord(kind, at, 0, 1, icon, option != 0);
  if (h == kNoBlip) return -1;
  // A negative mission leaves the blip untagged. The tag is 16 bits wide, so it holds mission
  // numbers up to 32767.
  if (mission >= 0) radar->SetBlipTag(h, static_cast<int16_t>(mission));
  return h;
}

void HudProvider::SetBlipCanSee(int32_t blip, bool on) {
  // The test for a negative handle matches the -1 that AddCoordBlip returns on failure, so its
  // result can be passed on unchecked.
  if (HUDRadar* radar = Radar(); radar && blip >= 0) radar->SetBlipVisionConeCanSee(blip, on);
}

void HudProvider::SecondaryBarPeds(CEntity** first, CEntity** second) {
  // Both outputs are written on each call, with null when there is no bar, so the pointers passed
  // in must be valid.
  const auto* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar);
  *first = bar ? bar->ped1.Get() : nullptr;
  *second = bar ? bar->ped2.Get() : nullptr;
}

bool HudProvider::ButtonHistoryActive() {
  // Active means that the component exists; whether it is visible is not asked.
  return HUDManager::Get<HUDButtonHistory>(kHudButtonHistory) != nullptr;
}

// The history's action-tree input is its highlight: taken only while a
// sequence listens for it.
void HudProvider::HighlightButtonHistory(int32_t button, int32_t value) {
  if (auto* history = HUDManager::Get<HUDButtonHistory>(kHudButtonHistory))
    history->RegisterActionTreeInput(button, value);
}

void HudProvider::AddToButtonHistory(int32_t row, int32_t button, int32_t value) {
  if (auto* history = HUDManager::Get<HUDButtonHistory>(kHudButtonHistory))
    history->AddButton(row, button, value != 0);
}

void HudProvider::SetHudComponentVisible(int32_t kind, bool on) {
  if (HUDComponent* c = HUDManager::GetComponent(kind)) c->SetVisible(on);
}

void HudProvider::SetHudComponentFlashing(int32_t kind, bool on) {
  HUDComponent* c = HUDManager::GetComponent(kind);
  if (!c) return;
  c->flashing = on;
  // Turning the flash on stamps the current flash clock, even if the component was already
  // flashing, so a repeated call moves the start forward. Turning it off puts the start back to 0.
  c->flashStart = on ? HUDFlashClockMs() : 0;
}

void HudProvider::SetMoneyFlash(bool on) {
  auto* money = HUDManager::Get<HUDMoney>(kHudMoney);
  if (!money) return;
  // Off only drops the forced flag; it does not hide the counter.
  if (on)
    money->ShowForced();
  else
    money->forced = false;
}

void HudProvider::FlashRadarBlipsWithIcon(int32_t icon) {
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) radar->FlashBlipsWithIcon(icon);
}

void HudProvider::CloseWeaponWheel(bool select) {
  auto* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons);
  if (!weapons || !weapons->wheelShown) return;
  // The highlighted weapon is set and then applied while the wheel still counts as shown. With
  // select false nothing is applied, though weapons->selected keeps its value.
  if (select) {
    weapons->SetSelectedWeapon(weapons->selected);
    weapons->ApplySelection();
  }
  weapons->wheelShown = false;
  // Cleared on both paths, so no application is left pending once the wheel has closed.
  weapons->pendingApply = false;
}

void HudProvider::SetTagShape(int32_t shape) {
  if (auto* meter = HUDManager::Get<HUDTaggingMeter>(kHudTaggingMeter)) meter->StartTag(shape);
}

void HudProvider::ClearBigScriptText() {
  if (auto* text = HUDManager::Get<HUDScriptText>(kHudBigScriptText)) text->Clear();
}

void HudProvider::AddClothingStoreItem(int32_t slot, uint32_t item, int32_t price) {
  // Items are taken only by an open screen and are otherwise dropped without notice, so the shop
  // must be opened before it is filled. The barber and tattoo calls below follow the same rule.
  if (HUDClothingImpl* screen = GetClothingScreen(); screen && screen->IsOpen())
    screen->Add(slot, item, price);
}

void HudProvider::AddBarberShopItem(int32_t group, uint32_t hair, int32_t price) {
  if (HUDBarberImpl* screen = GetBarberScreen(); screen && screen->IsOpen())
    screen->Add(group, hair, price);
}

void HudProvider::SetBarberShopGroupName(int32_t group, uint32_t name) {
  if (HUDBarberImpl* screen = GetBarberScreen(); screen && screen->IsOpen())
    screen->SetGroupName(group, name);
}

void HudProvider::AddTattooStoreItem(int32_t arm, int32_t position, uint32_t tattoo, int32_t price,
                                     int32_t feedback) {
  if (HUDTattooImpl* screen = GetTattooScreen(); screen && screen->IsOpen())
    screen->Add(arm, position, tattoo, price, feedback);
}

void HudProvider::RenewShopScreens() { ::RenewShopScreens(); }
