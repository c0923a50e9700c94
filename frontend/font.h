#pragma once
// Fonts, glyph tables and text styles: the ten font slots and their glyph
// metrics ("config/fonts.bin"), the named glyphs that "~name~" tokens draw,
// the named styles of the font layout file, and the current text state every
// print reads. Expansion, layout, queueing and drawing are text_layout.cpp's.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/core/text_archive.h"
#include "engine/core/ni_texture.h"
#include "render/colour_rgba.h"
#include "app/core/preferences.h"

constexpr int kFontSlotCount = 10;
constexpr int kButtonGlyphCount = 139;
constexpr int kFirstCharGlyph = 140;   // the space
constexpr int kGlyphTableSize = 396;   // button glyphs, gap, characters 32-287
constexpr int kCharGlyphOffset = 108;  // glyph = character + 108
constexpr int kNamedGlyphNameSize = 20;
constexpr int kFontSizeCount = 9;
constexpr int kFixedStyleCount = 8;
constexpr int kCustomStyleCount = 5;
constexpr int kTokenParamCount = 5;
constexpr size_t kFontsBinRecordSize = 21;
constexpr size_t kFontsBinSlotBlockSize = 256 * 8 + 2;
constexpr int kFontsBinSlots = 8;

// Flags of the text state.
enum TextFlags : uint8_t {
  kTextBackground = 1 << 0,
  kTextProportional = 1 << 1,
  kTextShadowPass = 1 << 2,
  kTextBold = 1 << 3,
  kTextItalic = 1 << 4,
  kTextOutline = 1 << 5,
  kTextUnderline = 1 << 6,
};

// Internal justification values.
enum TextJustify : int16_t {
  kJustifyLeft = 0,
  kJustifyRight = 1,
  kJustifyFull = 2,
  kJustifyCentre = 3
};

struct GlyphRect {
  int16_t left, top, right, bottom;
};
static_assert(sizeof(GlyphRect) == 8);

struct NamedGlyph {
  char name[kNamedGlyphNameSize];
  uint8_t value;
};

struct FontSlot {
  NiTexturePtr texture;
  NiTexturePtr mask;
  float invWidth = 0.0f;
  float invHeight = 0.0f;
  float lineHeight = 0.0f;
  float lineSpacing = 0.0f;
  float letterSpacing = 0.0f;
  GlyphRect glyphs[kGlyphTableSize] = {};
  int16_t fixedAdvance = 0;
  int txdSlot = -1;
};

struct TextState {
  CColourRGBA colour{255, 255, 255, 255};
  CColourRGBA boxColour{0, 0, 0, 255};
  float scaleX = 0.5f;
  float scaleY = 0.5f;
  float wrapLeftX = 592.0f;    // right edge of left-justified text
  float centreWidth = 544.0f;  // widest centred line
  float wrapRightX = 48.0f;    // left edge of right-justified text
  CColourRGBA shadowColour{0, 0, 0, 255};
  int16_t shadowSize = 2;
  int16_t justify = kJustifyLeft;
  int16_t font = 0;
  uint8_t flags = kTextProportional;
};

// A named style of the font layout file.
class CFontSetup : public IArchivable {
 public:
  void Load(Archive& archive) override;
  void Save(Archive& archive) override;
  float GetLineWidth() const;

  float x = 0.0f;
  float y = 0.0f;
  int32_t size = 3;
  CColourRGBA colour{255, 255, 255, 255};
  CColourRGBA shadowColour{0, 0, 0, 128};
  float shadowSize = 2.0f;
  int32_t justify = 0;  // interface value 0-3
  float lineWidthNormal = 0.0f;
  float lineWidthWide = 0.0f;
  bool italic = false;
  bool dropShadow = false;
  bool outline = false;
  int32_t index = -1;
};

// A laid-out text: up to 30 lines.
constexpr int kMaxLayoutLines = 30;
struct TextLine {
  float x = 0.0f, y = 0.0f;
  int32_t start = 0, end = 0;  // units of the laid-out text
  float gap = 0.0f;            // added at each space
};
struct TextLayout {
  float x = 0.0f, y = 0.0f;
  float widest = 0.0f;
  float lineCount = 0.0f;
  TextLine lines[kMaxLayoutLines];
  int32_t count = 0;
};
struct TextBox {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class CTextFont {
 public:
  // Fonts, glyphs and styles.
  static void Initialise();
  static void InitialiseButtonGlyphs();
  static bool ReadFontsBin(const uint8_t* data, size_t size);
  static void LoadFontStyle(int slot);
  static void UnloadFontStyle(int slot);
  static void SetCustomGlyph(int index, const NiTexturePtr& picture);
  // Drops custom glyph `index` when it still shows `picture` (a game freeing
  // its textures), so no text draws a released picture.
  static void ClearCustomGlyph(int index, const NiTexture* picture);
  static NiTexture* GetCustomGlyph(int index);
  static void SetLineSpacing(int slot, float value);
  static void LoadFontSetups();

  // The current state.
  static void SetDefaultStyle();
  static void SetSize(int sizeIndex);
  static void SetScale(float s);
  static void SetScaleXY(float x, float y);
  // A factor on every size and style scale set after it (1 normally; the
  // HUD draws Japanese at 0.9).
  static void SetGlobalScale(float s);
  static float GetGlobalScale();
  // The factor on the letters' spacing in Japanese and Russian (1.4 at
  // start-up); a screen that lays its letters tight sets 1 while it draws.
  static void SetJapaneseWidthFactor(float f);
  static float GetJapaneseWidthFactor();
  static void SetJustify(int justification);
  static void SetFont(int slot);
  static void SetFlag(uint8_t flag, bool on);
  static void SetShadow(int16_t size, const CColourRGBA& colour);
  static void PushNumberParam(float value);
  static void PushStringParam(const char16_t* text);
  static void ApplyStyle(const CFontSetup& style);
  static TextState& State();
  static const FontSlot& Slot(int slot);
  static float GetFontSize(int sizeIndex);
  static const CFontSetup* GetFixedStyle(int index);
  static const CFontSetup* GetCustomStyle(int index);

  // Measures.
  static float GetGlyphWidth(int glyph);
  static float GetStringWidth(const char16_t* text, bool countSpaces);
  static float GetCharHeight();
  static int FindNamedGlyph(const char16_t* name, size_t length);
  static int FindNamedGlyph(const char* name);
  static int NamedGlyphCount();

  // Expansion, layout and drawing (text_layout.cpp).
  static char16_t ExpandText(char16_t* dest, size_t capacity, const char16_t* src);
  static void PrintString(float x, float y, const char16_t* text, bool keepStyle = true);
  static void PrintWithStyle(int styleIndex, const char16_t* text, float y);
  static void PrintWithCustomStyle(int index, const char16_t* text);
  static void LayoutText(TextLayout* layout, float x, float y, const char16_t* text, bool noWrap);
  static void LayoutString(float x, float y, const char16_t* text);
  static int CountLines(float x, float y, const char16_t* text);
  static TextBox GetStringExtent(float x, float y, const char16_t* text);
  static TextBox GetLastTextBox(const TextLayout* layout = nullptr);
  static TextBox GetTextBox(const TextLayout& layout);
  static void DrawQueuedText();
  static void ResetForFrame();
  // Strings handed to PrintString since the frame's reset, drawn or not.
  static uint32_t StringsPrintedThisFrame();
  static void FormatTimeOfDay(char* buffer, size_t size);
  static void FormatMoney(char* buffer, size_t size, int cents);
  static const TextLayout& LastLayout();
  // The fading title: a text key shown with the "MissionTitle" style.
  static void SetTitleText(const char* keyName, float showSeconds, float fadeSeconds);
  static void DrawTitleText();
  static float GetTitleTimeLeft();
};

void SetTextColour(const CColourRGBA& colour);
void CopyColour(CColourRGBA* dest, const CColourRGBA& src);
float ClampTextWidth(float w);
float ClampTextHeight(float h);

// Fonts and text state back to start.
void ResetTextFontState();
// Internal: parameter queues and token helpers shared by the layout code.
namespace text_detail {
bool PopNumber(float* out);
bool PopString(const char16_t** out);
void ClearParams();
// The glyph a "~name~" token names, -1 for none.
int NamedGlyphIndex(const char16_t* name, size_t length);
// At a tilde: the closing tilde's position, or -1.
int32_t TokenEnd(const char16_t* text, int32_t at);
bool BoxOnce();
void SetBoxOnce(bool on);
bool IsCJKLanguage();
// Queues and the last layout emptied.
void ResetLayout();
// The current state from the default one (what SetDefaultStyle does).
void ApplyDefaults();
}  // namespace text_detail
