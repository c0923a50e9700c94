// The UI's skin: one texture holding every picture the UI draws, and the
// border file beside it (".bdr", text) naming each picture's rectangle on
// the texture, its inner (stretchable) rectangle, the font files for three
// screen sizes and five text colours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_source_texture.h"

class NiUISkin : public NiMemObject {
 public:
  enum Picture : uint32_t {
    GAMEPAD_BUTTON_RRIGHT,
    GAMEPAD_BUTTON_RLEFT,
    GAMEPAD_BUTTON_RUP,
    GAMEPAD_BUTTON_RDOWN,
    GAMEPAD_BUTTON_R2,
    GAMEPAD_BUTTON_L2,
    GAMEPAD_BUTTON_R1,
    GAMEPAD_BUTTON_L1,
    GAMEPAD_BUTTON_SELECT,
    GAMEPAD_BUTTON_START,
    GAMEPAD_CONTROL_STICK_HORIZONTAL,
    GAMEPAD_CONTROL_STICK_VERTICAL,
    GAMEPAD_CONTROL_STICK_OMNI,
    GAMEPAD_CONTROL_STICK,
    GAMEPAD_DPAD_HORIZONTAL,
    GAMEPAD_DPAD_VERTICAL,
    GAMEPAD_DPAD_OMNI,
    GAMEPAD_DPAD,
    MOUSE_BUTTON_LEFT,
    MOUSE_BUTTON_RIGHT,
    MOUSE_BUTTON_SCROLL,
    MOUSE_MOVE,
    MOUSE_NULL,
    KEYBOARD_BUTTON_WIDE,
    KEYBOARD_BUTTON,
    UI_LABEL,
    UI_BUTTON_DEFAULT,
    UI_BUTTON_DOWN,
    UI_BUTTON_HIGH,
    UI_CHECK_BOX_DEFAULT,
    UI_CHECK_BOX_HIGH,
    UI_CHECK_MARK,
    UI_SLIDER_TRACK_DEFAULT,
    UI_SLIDER_TRACK_HIGH,
    UI_SLIDER_MARK_DEFAULT,
    UI_SLIDER_MARK_HIGH,
    UI_GROUP,
    UI_MIN_DEFAULT,
    UI_MIN_DOWN,
    UI_MIN_HIGH,
    UI_MAX_DEFAULT,
    UI_MAX_DOWN,
    UI_MAX_HIGH,
    NUM_PICTURES  // also "no picture"
  };
  enum TextColor : uint32_t {
    TEXT_ON_KEYBOARD_BUTTON,
    TEXT_ON_UI_DEFAULT,
    TEXT_ON_UI_DOWN,
    TEXT_ON_UI_HIGH,
    TEXT_ON_GAMEPAD_CONTROL_STICK,
    NUM_TEXT_COLORS
  };
  enum FontFile : uint32_t {
    TEXT_FOR_LOW_RESOLUTION,
    TEXT_FOR_MED_RESOLUTION,
    TEXT_FOR_HIGH_RESOLUTION,
    NUM_FONT_FILES
  };
  // Spaces of the rectangle queries.
  enum Space : uint32_t { kNormalized = 0, kTexels = 1, kScreen = 2 };
  // The longest line the reader takes at once; longer ones are read in parts.
  static constexpr size_t kMaxLine = 255;

  struct Rect {
    float left = 0.0f, right = 1.0f, top = 0.0f, bottom = 1.0f;
  };
  struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  };

  NiUISkin() = default;
  ~NiUISkin();
  NiUISkin(const NiUISkin&) = delete;
  NiUISkin& operator=(const NiUISkin&) = delete;

  // The texture, then its border file (the path with ".bdr" for its extension).
  bool Load(const char* path);
  // The border file's text for a texture of width x height texels whose
  // font files live in `folder`; stops at the first bad line.
  bool ParseBorderText(const char* text, size_t size, uint32_t width, uint32_t height,
                       const std::string& folder);

  Rect GetOuterRect(uint32_t index, uint32_t space) const;
  Rect GetInnerRect(uint32_t index, uint32_t space) const;
  // (left, right, top, bottom) border widths.
  Rect GetBorderSizes(uint32_t index, uint32_t space) const;
  const std::string& GetFontFileName(uint32_t resolution) const;
  const Color& GetColor(uint32_t which) const;
  NiSourceTexture* GetTexture() const { return m_spTexture; }
  float GetPixelWidth() const { return m_fPixelWidth; }
  float GetPixelHeight() const { return m_fPixelHeight; }
  void SetPixelSize(float width, float height) {
    m_fPixelWidth = width;
    m_fPixelHeight = height;
  }

  static const char* GetPictureName(uint32_t index);
  static const char* GetColorName(uint32_t index);
  static const char* GetFontFileKey(uint32_t index);
  // The border file beside a skin texture.
  static std::string BorderFileName(const char* path);

 private:
  bool ParseLine(const char* line, size_t length, uint32_t width, uint32_t height,
                 const std::string& folder);
  Rect InSpace(const Rect& r, uint32_t space) const;

  NiPointer<NiSourceTexture> m_spTexture;
  Rect m_akOuter[NUM_PICTURES];
  Rect m_akInner[NUM_PICTURES];
  std::string m_akFontFiles[NUM_FONT_FILES];
  Color m_akColors[NUM_TEXT_COLORS];
  float m_fPixelWidth = 0.0f, m_fPixelHeight = 0.0f;
  uint32_t m_uiWidth = 0, m_uiHeight = 0;
  int m_iSection = -1;
};
