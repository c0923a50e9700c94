/*
 * Shows the cabinet's transition screens from static tables indexed by screen kind. Display
 * records the kind and has LoadPicture swap the single texture dictionary kept for these screens;
 * Render then draws from the held picture and the text tables, and loads nothing itself.
 * HandleBack looks up the recorded kind to decide what the back button does. The displayed flag is
 * shared by the whole program rather than kept per object: Display sets it, and Destroy or
 * ResetRaceScreenState clears it.
 */
#include "minigames/arcade/race_screens.h"

#include <cstdio>

#include "app/core/memory_heap.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_draw.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "services/audio_service.h"

namespace {
// Kept outside the class so that IsRaceTransitionDisplayed can answer without a screen object.
bool g_displayed = false;

// Indexes into both scale tables below; kHuge also serves as the upper bound in RaceScreenScale.
constexpr int32_t kTiny = 0, kSmall = 1, kMedium = 2, kLarge = 3, kHuge = 4;
constexpr float kScales[5] = {0.4f, 0.5f, 0.7f, 1.0f, 1.5f};
// A text names its Japanese size separately, so both table and index can differ: the end headline
// is 1.5 (kHuge) normally and 0.9 (kLarge) in Japanese.
constexpr float kJapaneseScales[5] = {0.3f, 0.4f, 0.45f, 0.9f, 1.3f};
constexpr CColourRGBA kYellow{235, 235, 16, 255};
constexpr CColourRGBA kWhite{235, 235, 235, 255};
constexpr CColourRGBA kOutline{16, 16, 16, 255};
// Must stay the position of kMain in kTexts, since the width factor is chosen by comparing the
// kind with it.
constexpr int32_t kMainMenuScreen = 5;
constexpr float kMainMenuWidthFactor = 1.2f;

struct ScreenPicture {
  const char* dictionary;
  const char* texture;
};
// The row number is the screen kind, so the order has to match kTexts. Display appends "b" to the
// dictionary name for the alternative set; the texture name is the same in both.
constexpr ScreenPicture kPictures[kRaceScreenKinds] = {
    {"Arcade1", "Arcade_end"},      {"Arcade2", "Arcade_intro"},    {"Arcade3", "Arcade_load01"},
    {"Arcade4", "Arcade_load02"},   {"Arcade5", "Arcade_load03"},   {"Arcade6", "Arcade_main"},
    {"Arcade7", "Arcade_gameover"}, {"Arcade8", "Arcade_controls"}, {"Arcade9", "Arcade_contine"}};

// key, x offset (times h), y, yellow, scale, Japanese scale, centred, outlined, edge
constexpr RaceScreenText kEnd[] = {
    {"RARC_END0", 0, 50, true, kHuge, kLarge, true, true, false},
    {"RARC_END1", 0, 200, false, kLarge, kMedium, true, true, false}};
constexpr RaceScreenText kIntro[] = {{"RARC_NOTE", 0, 400, false, kTiny, kTiny, true, false, true}};
constexpr RaceScreenText kLoading[] = {
    {"RARC_LOADING", 0, 380, true, kSmall, kSmall, true, false, true}};
constexpr RaceScreenText kMain[] = {
    {"RARC_LIC", 0, 415, false, kTiny, kTiny, true, false, true},
    {"RARC_SINST", -100, 325, false, kMedium, kMedium, false, false, true},
    {"RARC_STOSTART", -100, 350, false, kMedium, kMedium, false, false, true},
    {"RARC_STOEXIT", -100, 375, false, kMedium, kMedium, false, false, true}};
constexpr RaceScreenText kGameOver[] = {
    {"RARC_OVER", 0, 125, false, kHuge, kMedium, true, true, false},
    {"RARC_COPR", 0, 390, false, kTiny, kTiny, true, false, true}};
constexpr RaceScreenText kControls[] = {
    {"RARC_OBJ0", 0, 60, true, kMedium, kMedium, true, false, true},
    {"RARC_OBJ1", 0, 100, false, kMedium, kMedium, true, false, true},
    {"RARC_CTRL0", 0, 180, true, kMedium, kMedium, true, false, true},
    {"RARC_ToCONT", -150, 380, false, kSmall, kSmall, true, false, true},
    {"RARC_ToEXIT", 150, 380, false, kSmall, kSmall, true, false, true},
    {"RARC_CTRL1", -250, 220, false, kMedium, kMedium, false, false, true},
    {"RARC_CTRL2", -250, 250, false, kMedium, kMedium, false, false, true},
    {"RARC_CTRL3", -250, 280, false, kMedium, kMedium, false, false, true},
    {"RARC_CTRL4", -250, 310, false, kMedium, kMedium, false, false, true}};
constexpr RaceScreenText kContinue[] = {
    {"RARC_LOSE", 0, 125, false, kHuge, kMedium, true, true, false},
    {"RARC_PAY", 0, 205, true, kLarge, kMedium, true, true, false},
    {"RARC_NO", -40, 315, false, kMedium, kMedium, false, false, true},
    {"RARC_YES", -40, 345, false, kMedium, kMedium, false, false, true}};

struct TextList {
  const RaceScreenText* texts;
  int32_t count;
};
// The length is deduced from the array, so adding a row to a text table needs no count changed
// elsewhere.
template <int32_t N>
constexpr TextList List(const RaceScreenText (&texts)[N]) {
  return TextList{texts, N};
}
// Kinds 2, 3 and 4 share one loading text and differ only in their picture.
constexpr TextList kTexts[kRaceScreenKinds] = {List(kEnd),      List(kIntro),    List(kLoading),
                                               List(kLoading),  List(kLoading),  List(kMain),
                                               List(kGameOver), List(kControls), List(kContinue)};

void DrawText(const RaceScreenText& t, float h, bool japanese) {
  const float scale = RaceScreenScale(japanese ? t.japaneseScale : t.scale, japanese);
  // Only the horizontal offset follows the scale: an offset of -250 with h = 0.75 gives x = 132.5,
  // while y is used unchanged.
  const float x = 320.0f + t.offsetH * h;
  CTextFont::SetJustify(t.centred ? kJustifyCentre : kJustifyLeft);
  CTextFont::SetScale(scale);
  const CColourRGBA& colour = t.yellow ? kYellow : kWhite;
  // The outline is the same text printed eight times in the dark colour around the real position,
  // 3 units times the scale away (4.5 at scale 1.5). The shadow is set to 0 here, and the coloured
  // print has to come last to lie on top.
  if (t.outlined) {
    CTextFont::SetShadow(0, kOutline);
    const float e = 3.0f * scale;
    const float offsets[8][2] = {{e, 0}, {-e, 0}, {0, e},  {0, -e},
                                 {e, e}, {-e, e}, {e, -e}, {-e, -e}};
    for (const auto& o : offsets) MGPrintKey(x + o[0], t.y + o[1], t.key, kOutline);
  } else {
    CTextFont::SetShadow(t.edge ? 2 : 0, kOutline);
  }
  MGPrintKey(x, t.y, t.key, colour);
}
}  // namespace

// Kind 1 and kinds outside the table reach the default, so they ask without the bump sound.
RaceScreenBack RaceScreenBackAction(int32_t kind) {
  switch (kind) {
    case 5:
    case 7:
      return RaceScreenBack::kBumpsAndAsks;
    case 0:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
      return RaceScreenBack::kIgnored;
    default:
      return RaceScreenBack::kAsks;
  }
}

const RaceScreenText* RaceScreenTexts(int32_t kind, int32_t* count) {
  if (kind < 0 || kind >= kRaceScreenKinds) {
    *count = 0;
    // Render takes the null as its sign to draw no texts.
    return nullptr;
  }
  *count = kTexts[kind].count;
  return kTexts[kind].texts;
}

float RaceScreenScale(int32_t index, bool japanese) {
  // A bad index falls back to large, which is 1.0, or 0.9 in Japanese.
  if (index < 0 || index > kHuge) index = kLarge;
  return japanese ? kJapaneseScales[index] : kScales[index];
}

RaceTransitionScreen::~RaceTransitionScreen() { Destroy(); }

void RaceTransitionScreen::SetArcade() {
  arcade = true;
  CTextFont::LoadFontStyle(kArcadeFontStyle);
}

// The flag and the kind are set before the range test, so a kind outside the table still counts as
// displayed.
int32_t RaceTransitionScreen::Display(int32_t screenKind, bool alternative) {
  g_displayed = true;
  kind = screenKind;
  if (screenKind < 0 || screenKind >= kRaceScreenKinds) return 0;
  char dictionary[16];
  // Kind 5 with the alternative set gives "Arcade6b".
  std::snprintf(dictionary, sizeof dictionary, "%s%s", kPictures[screenKind].dictionary,
                alternative ? "b" : "");
  LoadPicture(dictionary, kPictures[screenKind].texture);
  return 0;
}

void RaceTransitionScreen::LoadPicture(const char* dictionary, const char* texture) {
  ScopedMemoryTag tag(MemoryTagName::kStreaming);
  // The slot is found once and kept for later screens; -1 means none is held yet.
  if (dictionarySlot < 0) dictionarySlot = CTxdStore::FindOrAddSlot("racescr");
  if (dictionarySlot < 0) {
    plat::Log("race: no texture-dictionary slot is free for the cabinet screens");
    return;
  }
  // Showing the same screen again finds its texture in the loaded dictionary, so the held picture
  // stays and `loads` does not grow.
  if (FindDictionaryTexture(CTxdStore::GetDictionary(dictionarySlot), texture)) return;
  // The picture's own reference is given back before the dictionary it came from is unloaded.
  if (picture) RwReleaseTexture(picture);
  picture = nullptr;
  if (CTxdStore::GetDictionary(dictionarySlot)) {
    // Gives back the reference taken after the previous successful load.
    if (CTxdStore::GetNumRefs(dictionarySlot) > 0) CTxdStore::DropSlotRef(dictionarySlot);
    CTxdStore::UnloadSlot(dictionarySlot);
  }
  char path[64];
  std::snprintf(path, sizeof path, "TXD\\ARCADE\\%s.nft", dictionary);
  ++loads;
  // On failure the picture stays null, so Render shows the texts on black; the slot is kept for
  // the next attempt.
  if (!CTxdStore::LoadSlotFile(dictionarySlot, path)) {
    plat::Log("race: the cabinet screen dictionary \"%s\" is not loaded", path);
    return;
  }
  CTxdStore::AddSlotRef(dictionarySlot);
  // RwFindTexture searches the current dictionary, so this one is made current for the lookup and
  // the previous one is put back afterwards.
  CTxdStore::SaveCurrent();
  CTxdStore::MakeCurrent(dictionarySlot);
  picture = RwFindTexture(texture);
  CTxdStore::RestoreCurrent();
}

// Can be called repeatedly: the null picture and the slot of -1 left behind make the next call
// skip both releases.
void RaceTransitionScreen::Destroy() {
  if (picture) RwReleaseTexture(picture);
  picture = nullptr;
  if (dictionarySlot >= 0) {
    if (CTxdStore::GetNumRefs(dictionarySlot) > 0) CTxdStore::DropSlotRef(dictionarySlot);
    CTxdStore::DeleteSlot(dictionarySlot);
  }
  dictionarySlot = -1;
  g_displayed = false;
  kind = -1;
}

void RaceTransitionScreen::Render() const {
  const float h = MGScaleX();
  MGFillBox(0.0f, 0.0f, 640.0f, 480.0f, CColourRGBA{0, 0, 0, 255});
  // The box is 640 * h wide around x = 320: with h = 0.75 it runs from 80 to 560, and the black
  // fill shows at both sides.
  if (picture)
    MGTextureBox(320.0f - 320.0f * h, 0.0f, 320.0f + 320.0f * h, 480.0f, picture,
                 CColourRGBA{255, 255, 255, 255});
  int32_t count = 0;
  const RaceScreenText* texts = RaceScreenTexts(kind, &count);
  if (!texts) return;
  CTextFont::SetDefaultStyle();
  // The arcade style is selected only if its texture is loaded; otherwise the texts keep the
  // default style.
  if (CTextFont::Slot(kArcadeFontStyle).texture) CTextFont::SetFont(kArcadeFontStyle);
  CTextFont::State().centreWidth = 520.0f * h;
  const int32_t language = CPreferences::s_record.textLanguage;
  const bool japanese = language == kLanguageJapanese;
  for (int32_t i = 0; i < count; ++i) DrawText(texts[i], h, japanese);
  // DrawText only queues, so the width factor is changed around DrawQueuedText and then restored,
  // leaving other texts with their normal spacing.
  const float width = CTextFont::GetJapaneseWidthFactor();
  CTextFont::SetJapaneseWidthFactor(RaceScreenWidthFactor(kind, language, width));
  CTextFont::DrawQueuedText();
  CTextFont::SetJapaneseWidthFactor(width);
}

float RaceScreenWidthFactor(int32_t kind, int32_t language, float normal) {
  // The main menu's lines sit close: the two own-font languages space their letters less.
  const bool ownFont = language == kLanguageRussian || language == kLanguageJapanese;
  return kind == kMainMenuScreen && ownFont ? kMainMenuWidthFactor : normal;
}

// Works on the kind last given to Display; an ignored kind returns false and opens nothing.
bool RaceTransitionScreen::HandleBack(Minigame& owner) const {
  const RaceScreenBack action = RaceScreenBackAction(kind);
  if (action == RaceScreenBack::kIgnored) return false;
  if (action == RaceScreenBack::kBumpsAndAsks) svc::Audio().PlaySound2D("BUMP02");
  owner.dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", 7, 8);
  return true;
}

bool IsRaceTransitionDisplayed() { return g_displayed; }
void ResetRaceScreenState() { g_displayed = false; }
