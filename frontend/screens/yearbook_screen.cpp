/*
 * Shows the player's yearbook as a two-page spread of twelve cells and ties each entry to its
 * name, model and unlock bit. The mask functions turn an entry or a model into a bit of the player
 * slot's words, which unlocking sets and drawing tests. Open fills the table with pictures from a
 * texture dictionary and Close drops them, so rendering belongs between the two. Update moves
 * pageStart, and Render draws twelve cells from that entry on, reading the unlock bits afresh each
 * frame.
 */
#include "frontend/screens/yearbook_screen.h"

#include <cstdio>

#include "app/core/memory_heap.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_textures.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "peds/player_slot.h"
#include "render/objects/txd_store.h"
#include "render/render_services.h"
#include "services/hud_service.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
constexpr int kNameSize = 128;
constexpr int32_t kAlwaysUnlocked = 27;
constexpr int kFrameTexture = 4, kTileTexture = 5, kCapTexture = 6;
constexpr int kSizeSmall = 1;
constexpr int kJustifyRightValue = 1, kJustifyCentreValue = 2;
const CColourRGBA kWhite{255, 255, 255, 255};

// The pupils' names are the cast's; until the cast's table is known here
// every entry shows the placeholder and no model matches.
const char* const kYearbookNames[kYearbookEntries] = {};

// The factors are read from the preferences on each call, so a changed scale applies from the next
// draw.
float ScaleX() { return CPreferences::s_scale2D[kScale2DX]; }
float ScaleY() { return CPreferences::s_scale2D[kScale2DY]; }
bool Japanese() { return CPreferences::s_record.textLanguage == kLanguageJapanese; }

// u0 and v0 belong to the left and top edges, u1 and v1 to the right and bottom, so passing 1
// before 0 mirrors the texture on that axis. A missing texture draws nothing.
void Strip(const NiTexture* texture, float left, float top, float right, float bottom, float u0,
           float v0, float u1, float v1, const CColourRGBA& colour) {
  if (!texture) return;
  DrawGlyphQuad(texture, left, top, right, bottom, u0, v0, u1, v1, colour, 0.0f, 0);
}

void DrawIcon(int button, const FEAnchoredRect& rect) {
  const NiTexture* icon = svc::Hud().ButtonIcon(button);
  if (!icon) return;
  const float uv0[2] = {0.0f, 0.0f}, uv1[2] = {1.0f, 1.0f};
  DrawAnchoredTexture(rect, icon, kWhite, uv0, uv1);
}
}  // namespace

// ---- the table --------------------------------------------------------------

const char* GetYearbookName(int32_t entry) {
  // Null comes back just for an index outside the table; an entry without a name gives an empty
  // string. Loops over valid entries can therefore read name[0] without a null test.
  if (entry < 0 || entry >= kYearbookEntries) return nullptr;
  return kYearbookNames[entry] ? kYearbookNames[entry] : "";
}

// At most one bit is set: entry 27 gives mask0 = 1 << 27 and entry 40 gives mask1 = 1 << 8. The
// masks are cleared before the range test, so an index such as -1 leaves three zeros.
void GetYearbookEntryMasks(int32_t entry, uint32_t* mask0, uint32_t* mask1, uint32_t* mask2) {
  *mask0 = *mask1 = *mask2 = 0;
  if (entry < 0 || entry >= kYearbookEntries) return;
  if (entry < 32)
    *mask0 = 1u << entry;
  else
    *mask1 = 1u << (entry - 32);
}

int32_t FindYearbookEntry(int32_t modelIndex) {
  const CBaseModelInfo* model = CModelInfo::GetModelInfo(modelIndex);
  if (!model) return -1;
  for (int32_t i = 0; i < kYearbookEntries; ++i) {
    const char* name = GetYearbookName(i);
    // Nameless entries are skipped before hashing, so they can't be taken for a model's name.
    if (name[0] && ComputeNameHash(name) == model->nameKey) return i;
  }
  return -1;
}

bool IsYearbookPed(int32_t modelIndex) { return FindYearbookEntry(modelIndex) >= 0; }

// A model without an entry passes -1 on, which the range test there turns into zero masks.
void GetYearbookMasks(int32_t modelIndex, uint32_t* mask0, uint32_t* mask1, uint32_t* mask2) {
  GetYearbookEntryMasks(FindYearbookEntry(modelIndex), mask0, mask1, mask2);
}

bool IsYearbookEntryUnlocked(int32_t entry) {
  uint32_t masks[3];
  // An index outside the table gets zero masks and so counts as locked.
  GetYearbookEntryMasks(entry, &masks[0], &masks[1], &masks[2]);
  for (int32_t w = 0; w < 3; ++w)
    if (masks[w] & uint32_t(CPlayerSlot::GetUnlockSet(kYearbookFirstWord + w))) return true;
  return false;
}

void YearbookTable::Load() {
  ScopedMemoryTag tag(MemoryTagName::kUserInterface);
  const int slot = CTxdStore::FindOrAddSlot("Yearbook");
  const TexDictionary* dictionary = nullptr;
  // Making the dictionary current changes state shared with other code, so the previous one is
  // kept here and put back once the pictures are taken.
  TexDictionary* kept = CTxdStore::GetCurrent();
  if (slot >= 0) {
    if (!CTxdStore::IsLoaded(slot)) {
      // The textures are looked up right below, so the request is carried out here and not left
      // for later streaming.
      CStreaming::RequestModel(kStreamFirstTxd + slot, 0);
      CStreaming::LoadAllRequestedModels(false);
    }
    dictionary = CTxdStore::GetDictionary(slot);
    if (dictionary) CTxdStore::MakeCurrent(slot);
  }
  for (int32_t i = 0; i < kYearbookEntries; ++i) {
    YearbookEntry& e = entries[i];
    GetYearbookEntryMasks(i, &e.masks[0], &e.masks[1], &e.masks[2]);
    const char* name = GetYearbookName(i);
    // An entry left without a picture is no error: DrawCell then shows the unknown texture, even
    // when the entry is unlocked.
    e.picture = dictionary && name[0] ? FindDictionaryTexture(dictionary, name) : nullptr;
  }
  unknown = dictionary ? FindDictionaryTexture(dictionary, "unknown") : nullptr;
  if (dictionary) CTxdStore::SetCurrentDictionary(kept);
  const YearbookEntry& always = entries[kAlwaysUnlocked];
  UnlockYearbookPhoto(always.masks[0], always.masks[1], always.masks[2]);
}

bool UnlockYearbookPhoto(uint32_t mask0, uint32_t mask1, uint32_t mask2) {
  const uint32_t masks[3] = {mask0, mask1, mask2};
  for (int32_t w = 0; w < 3; ++w)
    if (masks[w]) {
      const int32_t set = kYearbookFirstWord + w;
      // The bits are added with OR so photos already unlocked in the word stay. Returning here
      // ignores later masks, which suits the masks made above, as an entry has its bit in a single
      // word.
      CPlayerSlot::SetUnlockSet(set, int32_t(uint32_t(CPlayerSlot::GetUnlockSet(set)) | masks[w]));
      return true;
    }
  return false;
}

bool IsYearbookFull() {
  // 61 - 32 = 29 entries fall in the second word, so bits 0 to 28 are tested and higher ones
  // ignored. The third word holds no entry and has to be 0. A change of kYearbookEntries needs
  // this count changed too.
  constexpr uint32_t kSecondWord = (1u << 29) - 1;  // entries 32..60
  return uint32_t(CPlayerSlot::GetUnlockSet(kYearbookFirstWord)) == 0xFFFFFFFFu &&
         (uint32_t(CPlayerSlot::GetUnlockSet(kYearbookFirstWord + 1)) & kSecondWord) ==
             kSecondWord &&
         CPlayerSlot::GetUnlockSet(kYearbookFirstWord + 2) == 0;
}

void YearbookTable::Release() {
  for (YearbookEntry& e : entries) e.picture = nullptr;
  unknown = nullptr;
}

// ---- the screen -------------------------------------------------------------

void FEYearBook::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  char text[kNameSize] = {};
  if (archive.ReadString(text, sizeof text, "TextStyle")) textStyle.Parse(text);
  // Set after parsing, so black wins over a colour given in the layout.
  textStyle.colour = kFeBlack;
  if (archive.ReadString(text, sizeof text, "LeftScrollGraphicInfo")) leftScroll.Parse(text);
  if (archive.ReadString(text, sizeof text, "RightScrollGraphicInfo")) rightScroll.Parse(text);
}

// pageStart is not reset here or in Close, so neither of them changes the page shown.
void FEYearBook::Open() { table.Load(); }

void FEYearBook::Close() { table.Release(); }

bool FEYearBook::Update() {
  // Input is ignored until the repeat delay has run out; each page turn below restarts it, so a
  // held direction turns pages at the repeat rate.
  if (!IsMenuInputRepeatDue(0)) return false;
  if (IsMenuBackPressed(0)) {
    RequestNavSound();
    CurrentFrontEnd().screenOpen = 0;
    return false;
  }
  const MenuPadInput& pad = GetMenuPadInput(0);
  if (pad.nav[kMenuLeft]) {
    // Both directions stop at the ends without wrapping. From 48 a step right gives 60, the last
    // start; from 60 another step stays at 60.
    pageStart = pageStart >= kYearbookPageSize ? pageStart - kYearbookPageSize : 0;
    StartMenuInputRepeat(0);
  } else if (pad.nav[kMenuRight]) {
    pageStart = pageStart + kYearbookPageSize <= kYearbookLastPageStart
                    ? pageStart + kYearbookPageSize
                    : kYearbookLastPageStart;
    StartMenuInputRepeat(0);
  }
  return false;
}

void FEYearBook::DrawBook() const {
  const float left = 320.0f - 235.0f, right = 320.0f + 235.0f;
  const float top = 250.0f - 160.0f, bottom = 250.0f + 160.0f;
  // Only the cap height follows the vertical scale; the outer edges are fixed at 85 to 555 across
  // and 90 to 410 down.
  const float cap = 16.0f * ScaleY();
  const NiTexture* capTexture = GetFrontEndTexture(kCapTexture);
  const NiTexture* tile = GetFrontEndTexture(kTileTexture);
  // The right half as the textures lie, the left half mirrored.
  Strip(capTexture, 320.0f, top, right, top + cap, 0, 1, 1, 0, kWhite);
  Strip(tile, 320.0f, top + cap, right, bottom - cap, 0, 0, 1, 1, kWhite);
  Strip(capTexture, 320.0f, bottom - cap, right, bottom, 0, 0, 1, 1, kWhite);
  Strip(capTexture, left, top, 320.0f, top + cap, 1, 1, 0, 0, kWhite);
  Strip(tile, left, top + cap, 320.0f, bottom - cap, 1, 1, 0, 0, kWhite);
  Strip(capTexture, left, bottom - cap, 320.0f, bottom, 1, 0, 0, 1, kWhite);
}

void FEYearBook::DrawCell(int32_t entry, float left, float top, float size,
                          float columnMiddle) const {
  const float width = size * ScaleX();
  Strip(GetFrontEndTexture(kFrameTexture), left, top, left + width, top + size, 0, 0, 1, 1,
        CColourRGBA{255, 255, 255, 128});
  // The last page starts at 60 and has one pupil; its other eleven cells, 61 to 71, stop here with
  // just the frame drawn. The test also guards the table access below.
  if (entry >= kYearbookEntries) return;
  const NiTexture* picture = IsYearbookEntryUnlocked(entry) && table.entries[entry].picture
                                 ? table.entries[entry].picture.Get()
                                 : table.unknown.Get();
  const float insetX = 5.0f * ScaleX(), insetY = 5.0f * ScaleY();
  Strip(picture, left + insetX, top + insetY, left + width - insetX, top + size - insetY, 0, 0, 1,
        1, kWhite);
  const char* name = GetYearbookName(entry);
  if (!name[0]) return;
  FETextStyle caption = textStyle;
  caption.justification = kJustifyCentreValue;
  const char16_t* text = CTextDatabase::Lookup(name);
  const float y = top + size - (Japanese() ? 0.0f : 6.0f);
  PrintFrontEndTextAt(columnMiddle, y, text ? text : u"", caption);
}

void FEYearBook::Render() {
  SetFrontEndRenderStates();
  DrawBook();
  if (ShowsLeftArrow()) DrawIcon(0, leftScroll);
  if (ShowsRightArrow()) DrawIcon(1, rightScroll);
  DrawHelpLine("FEYB_CONTROLS");

  const float left = 320.0f - 235.0f, right = 320.0f + 235.0f;
  const float top = 245.0f - 154.0f, bottom = 245.0f + 154.0f;
  const float h = 235.0f;
  const float sx = ScaleX(), sy = ScaleY();
  const float rowsTop = top + 10.0f * sy;
  const float height = bottom - rowsTop;
  ApplyFETextStyle(textStyle);
  // The style is applied before the character height is read, because the row layout depends on
  // the caption's size. Japanese captions get two lines of room.
  const float line = CTextFont::GetCharHeight() * (Japanese() ? 2.0f : 1.0f);
  const float cell = (height - 3.0f * line) / 3.0f;
  // The pitch works out as one cell plus one caption line. With sy = 1 and a line of 20, height is
  // 298, cell about 79.3 and pitch about 99.3.
  const float pitch = cell + (height - 3.0f * cell) / 3.0f;
  const float cellWidth = cell * sx;
  // Each page's two columns: the left one from its start, the right one
  // ending at its end.
  const float columns[4] = {left + 42.0f * sx, left + h - 34.0f * sx - cellWidth,
                            left + h + 34.0f * sx, right - 42.0f * sx - cellWidth};
  int32_t entry = pageStart;
  for (int32_t page = 0; page < 2; ++page)
    for (int32_t row = 0; row < 3; ++row)
      for (int32_t column = 0; column < 2; ++column, ++entry) {
        const float x = columns[page * 2 + column];
        // Each row also moves up 5 units per row above it, so the third sits 10 higher than the
        // pitch alone would put it.
        const float y = rowsTop + float(row) * pitch - 5.0f * float(row);
        DrawCell(entry, x, y, cell, x + cellWidth / 2.0f);
      }

  // The current page goes in first, then the total: pageStart 24 gives 3 of 6. The 6 is 61 entries
  // in pages of 12, rounded up.
  CTextFont::PushNumberParam(float(pageStart / kYearbookPageSize + 1));
  CTextFont::PushNumberParam(6.0f);
  PrintFrontEndKey(320.0f + 200.0f * sx, 384.0f, "FEYB_PAGENUM", kFeBlack, kJustifyRightValue,
                   kSizeSmall, false);
}
