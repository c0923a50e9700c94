/*
 * Keeps the text system's shared state in one global: ten font slots with their glyph boxes, the
 * named glyphs, the layout file's styles, the token parameter queues and the current text state.
 * Initialise has to run before InitialiseButtonGlyphs, because reading fonts.bin zeroes the glyph
 * tables that the second call fills, and missing line heights are taken from the characters read
 * there. Callers then apply a style or set font, scale and flags singly, and the measures read the
 * current state together with its font's slot. Stored scales already include the screen factors,
 * so they go stale when those factors change and must be set again.
 */
#include "frontend/font.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/core/enum_names.h"
#include "app/core/file_mgr.h"
#include "app/core/preferences.h"
#include "frontend/text_database.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "render/objects/txd_store.h"

namespace {
// Row order is the slot number. The name is also the stem from which LoadFontStyle builds its
// file, dictionary and mask names, so renaming a row changes which files are loaded.
struct SlotPreset {
  const char* name;
  float lineHeight;  // 0: from the 'b' glyph
  float lineSpacing;
  float letterSpacing;
};
const SlotPreset kSlotPresets[kFontSlotCount] = {
    {"font3", 36, -2, 2},  {"font5", 0, -1, 2},   {"hand1", 40, 2, 2}, {"hand2", 0, 2, 4},
    {"arcf1", 0, 2, 2},    {"timer1", 0, 2, 2},   {"score1", 0, 2, 2}, {"zelko1", 0, 2, 2},
    {"jpfont1", 34, 4, 2}, {"rufont1", 36, 2, 2},
};
// The position is the size index that styles store and GetFontSize takes. "Generic" is index 3,
// the size used for the defaults and for any index out of range.
const char* const kSizeNames[kFontSizeCount] = {
    "Tiny", "Small", "Medium", "Generic", "Large", "Digital", "LargerText", "Double", "Triple"};
// Indexed by the interface value (left, right, centre, full), whose last two are swapped in the
// internal enum: interface 2 becomes kJustifyCentre (3) and interface 3 becomes kJustifyFull (2).
const int16_t kJustifyInternal[4] = {kJustifyLeft, kJustifyRight, kJustifyCentre, kJustifyFull};
constexpr int kGlyphB = 'b' + kCharGlyphOffset;
constexpr int kButtonGlyphSize = 28;

// Everything the text calls share. A default-constructed FontState is the blank start that
// ResetTextFontState goes back to, so a new field needs an initialiser here.
struct FontState {
  bool initialised = false;
  FontSlot slots[kFontSlotCount];
  std::vector<NamedGlyph> named;
  // What prints and measures read; setters change this copy and leave the defaults below alone, so
  // SetDefaultStyle can undo them.
  TextState current;
  TextState defaults;
  float sizes[kFontSizeCount] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  CFontSetup fixedStyles[kFixedStyleCount];
  CFontSetup customStyles[kCustomStyleCount];
  int customCount = 0;
  // First-in, first-out queues of token values, filled by the Push calls and emptied from the
  // front by PopNumber and PopString.
  float numbers[kTokenParamCount] = {};
  int numberCount = 0;
  // Only the pointers are kept, so a pushed string must stay alive until it has been popped or
  // cleared.
  const char16_t* strings[kTokenParamCount] = {};
  int stringCount = 0;
  bool boxOnce = false;
  // Owning references, which keep a picture alive until it is replaced or ClearCustomGlyph drops
  // it.
  NiTexturePtr customGlyphs[5];
  int fontsTxd = -1;
  float globalScale = 1.0f;
  float japaneseWidth = 1.4f;
};
FontState g_font;

// The factors are read from the preferences on each call, so a scale computed now uses the present
// screen setting.
float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }

void ApplyPresets() {
  for (int i = 0; i < kFontSlotCount; ++i) {
    FontSlot& s = g_font.slots[i];
    s.lineHeight = kSlotPresets[i].lineHeight;
    s.lineSpacing = kSlotPresets[i].lineSpacing;
    s.letterSpacing = kSlotPresets[i].letterSpacing;
  }
}

// Zero marks a height as still unknown. A preset height is kept, and a height of 0 from an empty
// glyph table stays 0, so a later call can try again once glyphs are there.
void FillLineHeightFromB(FontSlot& s) {
  if (s.lineHeight == 0.0f)
    s.lineHeight = static_cast<float>(s.glyphs[kGlyphB].bottom - s.glyphs[kGlyphB].top);
}

// Looks in whichever dictionary is current, so the caller must make the right one current first. A
// missing or zero-sized texture gets inverse sizes of 0, which avoids a division by zero.
void TakeTexture(FontSlot& s, const char* name, const char* maskName) {
  TexDictionary* dictionary = CTxdStore::GetCurrent();
  s.texture = FindDictionaryTexture(dictionary, name);
  s.mask = FindDictionaryTexture(dictionary, maskName);
  if (s.texture && s.texture->GetWidth() > 0 && s.texture->GetHeight() > 0) {
    s.invWidth = 1.0f / static_cast<float>(s.texture->GetWidth());
    s.invHeight = 1.0f / static_cast<float>(s.texture->GetHeight());
  } else {
    if (!s.texture)
      plat::Log("font texture '%s' is not in its dictionary; nothing draws with it", name);
    s.invWidth = s.invHeight = 0.0f;
  }
}

void ClearGlyphTables() {
  for (FontSlot& s : g_font.slots) {
    std::memset(s.glyphs, 0, sizeof s.glyphs);
    s.fixedAdvance = 0;
  }
  g_font.named.clear();
}

// Assembled byte by byte, so neither the host's byte order nor the alignment of the pointer
// matters.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// The cast to a signed type keeps negative coordinates: bytes FF FF give -1.
int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8)); }

// Sets defaults and current state apart on purpose of value: the defaults are opaque white with a
// shadow of 2, while the current state starts with alpha 0 and no shadow until a style or
// SetDefaultStyle replaces it.
void SetStartState() {
  g_font.defaults = TextState{};
  g_font.defaults.scaleX = g_font.sizes[3] * HFactor();
  g_font.defaults.scaleY = g_font.sizes[3] * VFactor();
  g_font.current = g_font.defaults;
  g_font.current.colour = CColourRGBA{255, 255, 255, 0};
  g_font.current.boxColour = CColourRGBA{128, 128, 128, 128};
  g_font.current.shadowSize = 0;
  g_font.current.scaleX = 0.5f * HFactor();
  g_font.current.scaleY = 0.5f * VFactor();
}

// Turns an alignment name into a screen coordinate. The enum table must not hold more names than
// the three values; a missing key or an unknown name gives 0, the left or top edge.
int ReadAnchored(Archive& a, const char* key, EnumTable names, const int values[3]) {
  char text[16] = {};
  if (!a.ReadString(text, sizeof text, key)) return 0;
  const int32_t i = EnumIndexOfName(names, text);
  return i >= 0 ? values[i] : 0;
}
}  // namespace

// --- Styles ---------------------------------------------------------------------------------

void CFontSetup::Load(Archive& a) {
  // Anchors of a 640 x 480 layout; the XPos and YPos offsets are added to them, so a right-aligned
  // style uses a negative XPos.
  static const int kHorizontalAt[3] = {0, 320, 639};
  static const int kVerticalAt[3] = {0, 240, 479};
  static const char* const kJustify[4] = {"Left", "Right", "Center", "Full"};
  const int ax = ReadAnchored(a, "Horizontal", EnumTable::kHorizontalAlignment, kHorizontalAt);
  const int ay = ReadAnchored(a, "Vertical", EnumTable::kVerticalAlignment, kVerticalAt);
  int32_t xPos = 0, yPos = 0;
  a.ReadInt(&xPos, "XPos");
  a.ReadInt(&yPos, "YPos");
  // The horizontal position is held to at least 50: "Left" with an XPos of 20 gives 50, while
  // "Right" with -100 gives 639 - 100 = 539. The vertical one has no such limit.
  x = static_cast<float>(ax + xPos < 50 ? 50 : ax + xPos);
  y = static_cast<float>(ay + yPos);
  // A name that matches no size leaves the size as it was, which is 3 in a fresh setup.
  // Justification below works the same way and keeps its interface value; ApplyStyle converts it.
  char text[16] = {};
  if (a.ReadString(text, sizeof text, "Scale"))
    for (int i = 0; i < kFontSizeCount; ++i)
      if (std::strcmp(text, kSizeNames[i]) == 0) size = i;
  int32_t c[4] = {255, 255, 255, 255};
  a.ReadInt(&c[0], "Red");
  a.ReadInt(&c[1], "Green");
  a.ReadInt(&c[2], "Blue");
  a.ReadInt(&c[3], "Alpha");
  colour = CColourRGBA{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
  if (a.ReadString(text, sizeof text, "Justification"))
    for (int i = 0; i < 4; ++i)
      if (std::strcmp(text, kJustify[i]) == 0) justify = i;
  a.ReadFloat(&lineWidthNormal, "Line Width Normal");
  a.ReadFloat(&lineWidthWide, "Line Width Widescreen");
  a.ReadBool(&italic, "Italic");
  a.ReadBool(&dropShadow, "Drop Shadow");
  a.ReadBool(&outline, "Outline");
  // The shadow's colour and size are fixed here rather than read; the file only switches shadow
  // and outline on or off.
  shadowColour = CColourRGBA{0, 0, 0, 128};
  shadowSize = 2.0f;
}

void CFontSetup::Save(Archive&) {}

// Any horizontal factor other than exactly 1 selects the widescreen width.
float CFontSetup::GetLineWidth() const {
  return HFactor() != 1.0f ? lineWidthWide : lineWidthNormal;
}

// Reads the fixed styles by name, then as many "Custom" objects as there are. Without the file it
// returns early and the styles loaded before stay in place.
void CTextFont::LoadFontSetups() {
  const int language = CPreferences::s_record.textLanguage;
  const char* name = language == kLanguageJapanese  ? "Config\\hdt\\fontj.HDT"
                     : language == kLanguageRussian ? "Config\\hdt\\fontr.HDT"
                                                    : "Config\\hdt\\font.HDT";
  TextFileArchive* archive = OpenFileArchive(name, 0);
  if (!archive) return;
  for (int i = 0; i < kFixedStyleCount; ++i) {
    CFontSetup& s = g_font.fixedStyles[i];
    s.index = i;
    archive->LoadObject(&s, EnumNameOfIndex(EnumTable::kTextStyles, static_cast<uint32_t>(i)));
    // These language corrections follow LoadObject because loading would overwrite them. In
    // language 2 or 4, for example, style 3 becomes 60 wider and moves up by 10.
    if (language == 1 && i == 2) {
      s.lineWidthNormal += 15;
      s.lineWidthWide += 15;
    } else if (language == 2 || language == 4) {
      if (i == 2) {
        s.lineWidthNormal += 20;
        s.lineWidthWide += 20;
        s.y -= 25;
      }
      if (i == 4) s.y -= 40;
      if (i == 3) {
        s.lineWidthNormal += 60;
        s.lineWidthWide += 60;
      }
      if (i == 3 || i == 6) s.y -= 10;
    }
  }
  g_font.customCount = 0;
  CFontSetup custom;
  // Objects past the fifth are still read, which lets the loop reach the end, but they are not
  // stored.
  while (archive->LoadObject(&custom, "Custom")) {
    if (g_font.customCount < kCustomStyleCount) {
      custom.index = -1;
      g_font.customStyles[g_font.customCount++] = custom;
    }
    // A fresh setup for the next object, so that keys it leaves out do not inherit the previous
    // style's values.
    custom = CFontSetup{};
  }
  CloseFileArchive(archive);
}

const CFontSetup* CTextFont::GetFixedStyle(int index) {
  return index >= 0 && index < kFixedStyleCount ? &g_font.fixedStyles[index] : nullptr;
}
const CFontSetup* CTextFont::GetCustomStyle(int index) {
  return index >= 0 && index < g_font.customCount ? &g_font.customStyles[index] : nullptr;
}

// Starts from the defaults, so font, flags and limits set earlier are lost; a caller wanting
// another font must set it afterwards. The style's x and y are not applied here, so the caller has
// to place the text.
void CTextFont::ApplyStyle(const CFontSetup& style) {
  SetDefaultStyle();
  TextState& s = g_font.current;
  const int j = style.justify >= 0 && style.justify < 4 ? style.justify : 0;
  s.justify = kJustifyInternal[j];
  // The width is cut to a whole number and goes to the one limit its justification uses. Full
  // justification (3) sets none and keeps the default limits.
  const float limit = static_cast<float>(static_cast<int>(style.GetLineWidth()));
  if (j == 0) s.wrapLeftX = limit;
  if (j == 1) s.wrapRightX = limit;
  if (j == 2) s.centreWidth = limit;
  s.colour = style.colour;
  const float size = GetFontSize(style.size) * g_font.globalScale;
  s.scaleX = size * HFactor();
  s.scaleY = size * VFactor();
  SetFlag(kTextItalic, style.italic);
  SetFlag(kTextOutline, style.outline);
  // An outline uses the shadow's size and colour too, so either option turns them on.
  if (style.dropShadow || style.outline) {
    s.shadowSize = static_cast<int16_t>(style.shadowSize);
    s.shadowColour = style.shadowColour;
  } else {
    s.shadowSize = 0;
    s.shadowColour = s.colour;
  }
}

// --- Fonts ----------------------------------------------------------------------------------

bool CTextFont::ReadFontsBin(const uint8_t* data, size_t size) {
  // The old tables go first, so a refused file leaves them empty rather than half replaced.
  ClearGlyphTables();
  if (!data || size < 4) {
    plat::Log("fonts.bin: missing or shorter than its count; default font");
    return false;
  }
  const uint32_t count = Le32(data);
  const bool cjk = text_detail::IsCJKLanguage();
  // Two named glyphs need 4 + 2 * 21 + 8 * 2050 = 16446 bytes. Japanese and Russian need just the
  // first 46, since their glyph blocks are not read. Extra bytes at the end are accepted.
  const size_t need = 4 + uint64_t{count} * kFontsBinRecordSize +
                      (cjk ? 0 : kFontsBinSlots * kFontsBinSlotBlockSize);
  // The division bounds the count before it is multiplied or reserved, so a huge count cannot wrap
  // the size or ask for a huge allocation.
  if (count > (size - 4) / kFontsBinRecordSize || size < need) {
    plat::Log(
        "fonts.bin: %zu bytes are too few for %u named glyphs and the glyph tables; default font",
        size, count);
    return false;
  }
  int refused = 0;
  g_font.named.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = data + 4 + size_t{i} * kFontsBinRecordSize;
    // A name must have its terminator within its 20 bytes, because the lookups treat it as a C
    // string. A refused record is skipped and the rest still load.
    if (!std::memchr(r, 0, kNamedGlyphNameSize)) {
      ++refused;
      continue;
    }
    NamedGlyph g{};
    std::memcpy(g.name, r, kNamedGlyphNameSize);
    g.value = r[kNamedGlyphNameSize];
    g_font.named.push_back(g);
  }
  if (refused)
    plat::Log("fonts.bin: %d glyph names fill their 20 bytes unterminated; refused", refused);
  if (cjk) {
    // With no glyph boxes to read, each slot gets a fixed advance of 16 and an empty box for the
    // space.
    for (FontSlot& s : g_font.slots) {
      s.glyphs[kFirstCharGlyph] = GlyphRect{0, 0, 0, 0};
      s.fixedAdvance = 16;
    }
    return true;
  }
  // The blocks follow all the records, refused ones included, so the offset uses the count from
  // the file. They fill slots 0 to 7; slots 8 and 9 stay cleared.
  const uint8_t* p = data + 4 + size_t{count} * kFontsBinRecordSize;
  for (int slot = 0; slot < kFontsBinSlots; ++slot) {
    FontSlot& s = g_font.slots[slot];
    for (int i = 0; i < 256; ++i, p += 8)
      s.glyphs[kFirstCharGlyph + i] = GlyphRect{Le16(p), Le16(p + 2), Le16(p + 4), Le16(p + 6)};
    // The advance is the last 2 bytes of a 2050-byte block; stepping over it puts the pointer at
    // the next slot's first box.
    s.fixedAdvance = Le16(p);
    p += 2;
  }
  return true;
}

// Runs once until ResetTextFontState clears the flag. Japanese and Russian skip the shared
// dictionary, and their slots get textures through LoadFontStyle.
void CTextFont::Initialise() {
  if (g_font.initialised) return;
  g_font.initialised = true;
  ApplyPresets();
  if (!text_detail::IsCJKLanguage()) {
    g_font.fontsTxd = CTxdStore::FindOrAddSlot("fonts");
    if (CTxdStore::LoadSlotFile(g_font.fontsTxd, "TXD/FONTS.NFT"))
      CTxdStore::AddSlotRef(g_font.fontsTxd);
    CTxdStore::MakeCurrent(g_font.fontsTxd);
    TakeTexture(g_font.slots[0], "font3", "font3m");
    TakeTexture(g_font.slots[1], "font5", "font5m");
  }
  const int64_t size = FileGetSize("config/fonts.bin");
  // Room for the terminator the whole-file load adds.
  std::vector<uint8_t> bytes(size > 0 && size < (int64_t{1} << 24) ? size_t(size) + 1 : 0);
  int32_t got = -1;
  if (!bytes.empty())
    got =
        FileLoadWhole("config/fonts.bin", bytes.data(), static_cast<uint32_t>(bytes.size()), "rb");
  // A missing, oversized or unreadable file arrives here as size 0, which ReadFontsBin logs and
  // refuses; start-up carries on with empty tables.
  ReadFontsBin(bytes.data(), got > 0 ? size_t(got) : 0);
  for (float& s : g_font.sizes) s = 0.5f;
  SetStartState();
  LoadFontSetups();
}

void CTextFont::InitialiseButtonGlyphs() {
  // Button pictures come from the HUD; until it hands them out every button
  // glyph is the 28 x 28 box of a control without a picture.
  for (FontSlot& s : g_font.slots)
    for (int i = 0; i < kButtonGlyphCount; ++i)
      s.glyphs[i] = GlyphRect{0, 0, kButtonGlyphSize, kButtonGlyphSize};
  // Resets the text state and overwrites the custom glyph boxes, so styles and pictures have to be
  // set after this call.
  SetStartState();
  LoadFontSetups();
  for (FontSlot& s : g_font.slots) FillLineHeightFromB(s);
}

// Does nothing for a slot that already has its texture; after a failed load the texture is still
// null, so the next call tries again. For "hand1" it builds the dictionary "hand1t", the file
// "TXD/hand1.NFT" and the mask "HAND1M".
void CTextFont::LoadFontStyle(int slot) {
  if (slot < 0 || slot >= kFontSlotCount) return;
  FontSlot& s = g_font.slots[slot];
  if (s.texture) return;
  const char* name = kSlotPresets[slot].name;
  char txdName[32], file[48], mask[32];
  std::snprintf(txdName, sizeof txdName, "%st", name);
  std::snprintf(file, sizeof file, "TXD/%s.NFT", name);
  std::snprintf(mask, sizeof mask, "%sm", name);
  for (char* c = mask; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  // TakeTexture needs this font's dictionary to be current, so the caller's one is saved here and
  // restored afterwards.
  CTxdStore::SaveCurrent();
  s.txdSlot = CTxdStore::FindOrAddSlot(txdName);
  if (CTxdStore::LoadSlotFile(s.txdSlot, file)) CTxdStore::AddSlotRef(s.txdSlot);
  CTxdStore::MakeCurrent(s.txdSlot);
  TakeTexture(s, name, mask);
  CTxdStore::RestoreCurrent();
  FillLineHeightFromB(s);
}

void CTextFont::UnloadFontStyle(int slot) {
  if (slot < 0 || slot >= kFontSlotCount) return;
  FontSlot& s = g_font.slots[slot];
  // The slot lets go of its textures before their dictionary is deleted. Slots filled from the
  // shared "fonts" dictionary have a txdSlot of -1, so unloading one does not delete what the
  // other uses.
  s.texture = nullptr;
  s.mask = nullptr;
  if (s.txdSlot >= 0 && CTxdStore::GetNumRefs(s.txdSlot) >= 0) CTxdStore::DeleteSlot(s.txdSlot);
  s.txdSlot = -1;
  s.invWidth = s.invHeight = 0.0f;
}

// Pictures 0 to 3 take glyphs 54 to 57. The box is written into all slots, so the picture keeps
// its size whichever font is current.
void CTextFont::SetCustomGlyph(int index, const NiTexturePtr& picture) {
  if (index < 0 || index > 3 || !picture) return;
  g_font.customGlyphs[index] = picture;
  for (FontSlot& s : g_font.slots)
    s.glyphs[54 + index] = GlyphRect{0, 0, static_cast<int16_t>(picture->GetWidth()),
                                     static_cast<int16_t>(picture->GetHeight())};
}

// Compares the picture first, so a late release by an old owner cannot remove a picture that has
// since replaced it.
void CTextFont::ClearCustomGlyph(int index, const NiTexture* picture) {
  if (index < 0 || index > 3 || !picture || g_font.customGlyphs[index] != picture) return;
  g_font.customGlyphs[index] = nullptr;
  for (FontSlot& s : g_font.slots)
    s.glyphs[54 + index] = GlyphRect{0, 0, kButtonGlyphSize, kButtonGlyphSize};
}

NiTexture* CTextFont::GetCustomGlyph(int index) {
  return index >= 0 && index <= 3 ? g_font.customGlyphs[index] : nullptr;
}

void CTextFont::SetLineSpacing(int slot, float value) {
  if (slot >= 0 && slot < kFontSlotCount) g_font.slots[slot].lineSpacing = value;
}

// --- State ----------------------------------------------------------------------------------

void CTextFont::SetDefaultStyle() { text_detail::ApplyDefaults(); }

// The scales are computed again because the screen factors may have changed since the defaults
// were stored. The global scale is left out; SetSize, SetScale and ApplyStyle include it.
void text_detail::ApplyDefaults() {
  g_font.current = g_font.defaults;
  g_font.current.scaleX = g_font.sizes[3] * HFactor();
  g_font.current.scaleY = g_font.sizes[3] * VFactor();
}

void CTextFont::SetSize(int sizeIndex) {
  const float size = GetFontSize(sizeIndex) * g_font.globalScale;
  g_font.current.scaleX = size * HFactor();
  g_font.current.scaleY = size * VFactor();
}
void CTextFont::SetScale(float s) {
  g_font.current.scaleX = s * g_font.globalScale * HFactor();
  g_font.current.scaleY = s * g_font.globalScale * VFactor();
}
void CTextFont::SetGlobalScale(float s) { g_font.globalScale = s; }
float CTextFont::GetGlobalScale() { return g_font.globalScale; }
// A NaN fails both comparisons and is refused as well.
void CTextFont::SetJapaneseWidthFactor(float f) {
  // Refused past a sane range: a script's number must not fold or explode the line.
  if (f >= 0.1f && f <= 4.0f) g_font.japaneseWidth = f;
}
float CTextFont::GetJapaneseWidthFactor() { return g_font.japaneseWidth; }
// Takes final values: neither the screen factors nor the global scale is applied.
void CTextFont::SetScaleXY(float x, float y) {
  g_font.current.scaleX = x;
  g_font.current.scaleY = y;
}
void CTextFont::SetJustify(int justification) {
  if (justification >= 0 && justification < 4)
    g_font.current.justify = kJustifyInternal[justification];
}
void CTextFont::SetFont(int slot) {
  if (slot >= 0 && slot < kFontSlotCount) g_font.current.font = static_cast<int16_t>(slot);
}
void CTextFont::SetFlag(uint8_t flag, bool on) {
  g_font.current.flags =
      static_cast<uint8_t>(on ? g_font.current.flags | flag : g_font.current.flags & ~flag);
}
void CTextFont::SetShadow(int16_t size, const CColourRGBA& colour) {
  g_font.current.shadowSize = size;
  g_font.current.shadowColour = colour;
}
// Values beyond the fifth waiting one are dropped, and so are strings in the call below.
void CTextFont::PushNumberParam(float value) {
  if (g_font.numberCount < kTokenParamCount) g_font.numbers[g_font.numberCount++] = value;
}
void CTextFont::PushStringParam(const char16_t* text) {
  if (g_font.stringCount < kTokenParamCount) g_font.strings[g_font.stringCount++] = text;
}
// Hands out the live state, so writes through it skip the range checks of the setters.
TextState& CTextFont::State() { return g_font.current; }
const FontSlot& CTextFont::Slot(int slot) {
  return g_font.slots[slot >= 0 && slot < kFontSlotCount ? slot : 0];
}
float CTextFont::GetFontSize(int sizeIndex) {
  return sizeIndex >= 0 && sizeIndex < kFontSizeCount ? g_font.sizes[sizeIndex] : g_font.sizes[3];
}

void SetTextColour(const CColourRGBA& colour) { g_font.current.colour = colour; }
void CopyColour(CColourRGBA* dest, const CColourRGBA& src) {
  if (dest) *dest = src;
}
// Limits a scale to 0.6-0.8 of the screen factor, which keeps button pictures legible beside very
// small text and modest beside large text.
float ClampTextWidth(float w) {
  const float lo = 0.6f * HFactor(), hi = 0.8f * HFactor();
  return w < lo ? lo : w > hi ? hi : w;
}
float ClampTextHeight(float h) {
  const float lo = 0.6f * VFactor(), hi = 0.8f * VFactor();
  return h < lo ? lo : h > hi ? hi : h;
}

// --- Measures -------------------------------------------------------------------------------

float CTextFont::GetGlyphWidth(int glyph) {
  // Characters from 288 up fall outside the table and measure 0.
  if (glyph < 0 || glyph >= kGlyphTableSize) return 0.0f;
  const TextState& st = g_font.current;
  const FontSlot& s = Slot(st.font);
  const GlyphRect& r = s.glyphs[glyph];
  if (glyph < kFirstCharGlyph) {
    if (glyph >= kButtonGlyphCount) return 0.0f;
    // With font 0, a 28-wide box, spacing 2 and scale 0.5 on a factor of 1, the scale is raised to
    // 0.6 and the width is 30 * 0.6 = 18. Glyph 52 then doubles to 36, and glyph 54 becomes 28.8.
    float w = (static_cast<float>(r.right - r.left) + s.letterSpacing) * ClampTextWidth(st.scaleX);
    if (st.font == 1) w *= 0.7f;
    if (glyph == 52 || glyph == 53) w *= 2.0f;
    if (glyph >= 54 && glyph <= 56) w *= 1.6f;
    return w;
  }
  const float spacing =
      s.letterSpacing * (text_detail::IsCJKLanguage() ? g_font.japaneseWidth : 1.0f);
  if (st.flags & kTextProportional)
    return (static_cast<float>(r.right - r.left) + spacing) * st.scaleX;
  // In Japanese at the start-up factor, slot 0 gives (16 + 2 * 1.4) * 0.5 = 9.4 for each
  // character.
  return (static_cast<float>(s.fixedAdvance) + spacing) * st.scaleX;
}

// Measures up to the end or the first newline. Without countSpaces it stops at the first space,
// which gives the width of one word; with it, a single space ending the text is still left out.
float CTextFont::GetStringWidth(const char16_t* text, bool countSpaces) {
  if (!text) return 0.0f;
  // Marked text is decoded into this one buffer, which the next marked string overwrites.
  static char16_t decoded[1024];
  if (text[0] == kMarkedUtf8) {
    TextValueToWide(text, decoded, sizeof decoded / sizeof decoded[0]);
    text = decoded;
  }
  float width = 0.0f;
  for (int32_t i = 0; text[i] && text[i] != u'\n'; ++i) {
    const char16_t c = text[i];
    if (c == u' ') {
      if (!countSpaces) break;
      if (text[i + 1] == 0) break;
    }
    if (c == u'~') {
      const int32_t end = text_detail::TokenEnd(text, i);
      // A tilde without a partner adds no width and the text after it is measured as usual. A
      // closed token adds its glyph's width, or nothing when it names no glyph.
      if (end < 0) continue;
      const int glyph = text_detail::NamedGlyphIndex(text + i + 1, size_t(end - i - 1));
      if (glyph >= 0) width += GetGlyphWidth(glyph);
      i = end;
      continue;
    }
    width += GetGlyphWidth(c + kCharGlyphOffset);
  }
  return width;
}

// Slot 0 at scale 0.5 gives (36 - 2) * 0.5 = 17.
float CTextFont::GetCharHeight() {
  const FontSlot& s = Slot(g_font.current.font);
  return (s.lineHeight + s.lineSpacing) * g_font.current.scaleY;
}

// Returns the stored value, with 0 meaning not found; NamedGlyphIndex turns it into a table index.
// When names repeat, the first one wins.
int CTextFont::FindNamedGlyph(const char16_t* name, size_t length) {
  if (!name || length == 0 || length >= kNamedGlyphNameSize) return 0;
  for (const NamedGlyph& g : g_font.named) {
    size_t i = 0;
    while (i < length && g.name[i] &&
           static_cast<char16_t>(static_cast<uint8_t>(g.name[i])) == name[i])
      ++i;
    // Both must end together, so "up" does not match a glyph called "upper".
    if (i == length && g.name[i] == 0) return g.value;
  }
  return 0;
}

int CTextFont::FindNamedGlyph(const char* name) {
  if (!name) return 0;
  for (const NamedGlyph& g : g_font.named)
    if (std::strncmp(g.name, name, kNamedGlyphNameSize) == 0) return g.value;
  return 0;
}

int CTextFont::NamedGlyphCount() { return static_cast<int>(g_font.named.size()); }

namespace text_detail {
bool PopNumber(float* out) {
  if (g_font.numberCount == 0) return false;
  *out = g_font.numbers[0];
  // Moves the rest down one place so the oldest value is always at index 0; the queue holds five
  // at most, so the copying is cheap.
  for (int i = 1; i < g_font.numberCount; ++i) g_font.numbers[i - 1] = g_font.numbers[i];
  --g_font.numberCount;
  return true;
}
bool PopString(const char16_t** out) {
  if (g_font.stringCount == 0) return false;
  *out = g_font.strings[0];
  for (int i = 1; i < g_font.stringCount; ++i) g_font.strings[i - 1] = g_font.strings[i];
  --g_font.stringCount;
  return true;
}
void ClearParams() {
  g_font.numberCount = 0;
  g_font.stringCount = 0;
}
int NamedGlyphIndex(const char16_t* name, size_t length) {
  // "~b~" and "~c...~" are effects, not glyphs.
  if (length == 1 && name[0] == u'b') return -1;
  // The digit matters: "~c1~" is an effect, while a name such as "circle" still goes to the
  // lookup.
  if (length >= 2 && name[0] == u'c' && name[1] >= u'0' && name[1] <= u'9') return -1;
  const int v = CTextFont::FindNamedGlyph(name, length);
  if (v == 0) return -1;
  // Values 1 to 140 are table positions counted from 1, so 1 gives glyph 0. Higher ones are
  // character codes: 200 gives 308, and the largest, 255, gives 363, still inside the 396 entries.
  return v <= 140 ? v - 1 : v + kCharGlyphOffset;
}
// The search starts after the opening tilde, so "~~" gives the very next position and an empty
// name.
int32_t TokenEnd(const char16_t* text, int32_t at) {
  for (int32_t i = at + 1; text[i]; ++i)
    if (text[i] == u'~') return i;
  return -1;
}
bool BoxOnce() { return g_font.boxOnce; }
void SetBoxOnce(bool on) { g_font.boxOnce = on; }
// True for Russian as well as Japanese: both skip the shared dictionary and the glyph blocks and
// use the extra letter spacing factor.
bool IsCJKLanguage() {
  return CPreferences::s_record.textLanguage == kLanguageJapanese ||
         CPreferences::s_record.textLanguage == kLanguageRussian;
}
}  // namespace text_detail

// Also clears the initialised flag, so Initialise can run again. The presets must be applied again
// because fresh slots have zero heights and spacings, and glyph tables and styles stay empty until
// they are reloaded.
void ResetTextFontState() {
  for (int i = 0; i < kFontSlotCount; ++i) g_font.slots[i] = FontSlot{};
  g_font = FontState{};
  text_detail::ResetLayout();
  ApplyPresets();
  SetStartState();
}
