/*
 * Shows the diary while the game stands still. Open takes what the page needs (texture dictionary,
 * handwriting font where used, saved HUD visibility, paused timer) and Close gives it back, so
 * each Open needs its Close. In between, Render draws the picture, title and pages every frame and
 * polls the pad. The dictionary slot and the picture carry the loaded state from one method to the
 * next.
 */
#include "hud/hud_diary.h"

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "render/draw_2d.h"
#include "render/objects/txd_store.h"

namespace {
constexpr int kExpandSize = 2048;
const CColourRGBA kWhite{255, 255, 255, 255};
const CColourRGBA kPageColour{100, 100, 100, 255};
const CColourRGBA kBlack{0, 0, 0, 255};

void PrintKey(float x, float y, const char* key) {
  char16_t text[kExpandSize];
  CTextFont::ExpandText(text, kExpandSize, CTextDatabase::Lookup(key));
  CTextFont::PrintString(x, y, text, true);
}

// A wrap width is where left-justified lines end.
void WrapAt(float width) { CTextFont::State().wrapLeftX = width; }
}  // namespace

bool HUDDiary::UsesHandwriting() {
  // Open, Render and Close each ask this afresh, so the text language must not change while the
  // diary is open: the font loaded would otherwise not match the font unloaded.
  const int language = CPreferences::s_record.textLanguage;
  return language != kLanguageJapanese && language != kLanguageRussian;
}

void HUDDiary::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "diary");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 16, h);
  hudrec::Name8(r, 24, v);
  SetAnchors(h, v);
  // The picture keeps the record's raw numbers, while the two points below go through ConvertPoint
  // and the size is multiplied by the 2D scale.
  picturePosition = {static_cast<float>(hudrec::I16(r, 0)), static_cast<float>(hudrec::I16(r, 2))};
  anchored[0] = ConvertPoint(hudrec::I16(r, 4), hudrec::I16(r, 6));
  anchored[1] = ConvertPoint(hudrec::I16(r, 8), hudrec::I16(r, 10));
  width = hudrec::I16(r, 12) * CPreferences::s_scale2D[kScale2DX];
  height = hudrec::I16(r, 14) * CPreferences::s_scale2D[kScale2DY];
}

void HUDDiary::Reset() {
  HUDComponent::Reset();
  drawMode = 1;
  visible = false;
  dictionarySlot = -1;
}

void HUDDiary::Open() {
  {
    ScopedMemoryTag tag(MemoryTagName::kStreaming);
    dictionarySlot = CTxdStore::FindOrAddSlot("beadiary");
    // A reference is taken only when the file loads; after a failed load the slot number is still
    // kept.
    if (dictionarySlot >= 0 && CTxdStore::LoadSlotFile(dictionarySlot, "TXD/beadiary.NFT"))
      CTxdStore::AddSlotRef(dictionarySlot);
  }
  if (dictionarySlot >= 0) {
    // The current dictionary is global state, so it is saved and put back around the lookup.
    CTxdStore::SaveCurrent();
    CTxdStore::MakeCurrent(dictionarySlot);
    picture = FindDictionaryTexture(CTxdStore::GetDictionary(dictionarySlot), "Bea_diary");
    CTxdStore::RestoreCurrent();
  }
  if (UsesHandwriting()) CTextFont::LoadFontStyle(kHandwritingFont);
  HUDManager::SaveVisibility(kHudDiary);
  CFrameTimer::Pause();
}

void HUDDiary::Close() {
  // The texture pointer is dropped before the dictionary it came from is unloaded.
  picture = nullptr;
  if (dictionarySlot >= 0) {
    // The count is checked because a failed load in Open leaves a valid slot without a reference.
    if (CTxdStore::GetNumRefs(dictionarySlot) > 0) CTxdStore::ReleaseSlotRef(dictionarySlot);
    CTxdStore::UnloadSlot(dictionarySlot);
  }
  dictionarySlot = -1;
  if (UsesHandwriting()) CTextFont::UnloadFontStyle(kHandwritingFont);
  HUDManager::RestoreVisibility(kHudDiary);
  CFrameTimer::Unpause();
}

void HUDDiary::Render() {
  CFrameTimer::Pause();
  if (picture)
    DrawTexturedBox(picturePosition.x, picturePosition.y, 640.0f, 480.0f, picture.Get(), kWhite,
                    CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(0);
  SetTextColour(kWhite);
  CTextFont::SetSize(3);
  CTextFont::SetFlag(kTextOutline, true);
  CTextFont::SetShadow(2, kBlack);
  // The character height depends on the size set above, so this must follow SetSize. With a
  // vertical scale of 1 and a height of 20 the title stands at 450 - 8 - 20 = 422.
  const float titleY =
      450.0f - 8.0f * CPreferences::s_scale2D[kScale2DY] - CTextFont::GetCharHeight();
  PrintKey(50.0f, titleY, "1_G1_DIARY_BACK");

  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(0);
  SetTextColour(kPageColour);
  CTextFont::SetSize(1);
  if (UsesHandwriting()) CTextFont::SetFont(kHandwritingFont);
  // The wrap edge is shared font state and is set anew before each page: the left page runs from
  // 50 to 320, the right one from 370 to 640.
  WrapAt(320.0f);
  PrintKey(50.0f, 100.0f, "1_G1_DIARYP1");
  WrapAt(640.0f);
  PrintKey(370.0f, 100.0f, "1_G1_DIARYP2");
  CTextFont::DrawQueuedText();

  if (IsPadButtonBeingPressed(kCloseControl, 0)) SetVisible(false);
}
