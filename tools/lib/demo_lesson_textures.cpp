/*
 * Paints placeholder pictures for the lessons' screens and packs them into texture dictionaries,
 * returned as pairs of file name and bytes. Three painters, for framed panels, discs and short
 * texts, make nearly all the pixels; the art lesson's picture and the flags are painted in place.
 * Colours are 32-bit values with red in the top byte and alpha in the lowest. One function a
 * dictionary lists the named textures, and DemoLessonDictionaries serialises them with the engine
 * running.
 */
#include "tools/lib/demo_lesson_textures.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/ni_init.h"
#include "tools/lib/demo_font.h"

namespace {
// A panel: `fill` inside a `border`-pixel frame of `edge`.
std::vector<uint8_t> PanelPicture(uint32_t width, uint32_t height, uint32_t border, uint32_t fill,
                                  uint32_t edge) {
  std::vector<uint8_t> pixels(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Adding border to x, not taking it from width, keeps the unsigned sum from wrapping when
      // the frame is wider than the picture. At width 128 and border 3 the inside is x = 3 to 124.
      const bool inside = x >= border && y >= border && x + border < width && y + border < height;
      const uint32_t c = inside ? fill : edge;
      uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
      // Highest byte first: 0x1C2440E0 is stored as 1C, 24, 40, E0, the last being alpha.
      for (int k = 0; k < 4; ++k) p[k] = uint8_t(c >> (24 - 8 * k));
    }
  return pixels;
}

// A square picture of a short text; a paper of 0 has zero alpha, which leaves the ground clear.
DictionaryTextureSpec Label(const char* name, const char* text, uint32_t size, uint32_t ink,
                            uint32_t paper) {
  return PlainPicture(name, size, size, DemoTextPicture(text, size, size, ink, paper));
}

std::vector<DictionaryTextureSpec> DialogTextures() {
  return {PlainPicture("info_screen", 128, 64, PanelPicture(128, 64, 3, 0x1C2440E0, 0xC8C0A0FF)),
          PlainPicture("info_screen_w", 256, 64, PanelPicture(256, 64, 3, 0x1C2440E0, 0xC8C0A0FF))};
}

std::vector<DictionaryTextureSpec> EnglishTextures() {
  std::vector<DictionaryTextureSpec> t;
  t.push_back(PlainPicture("enterbg", 64, 32, PanelPicture(64, 32, 2, 0x2E4A36FF, 0x8A6A40FF)));
  // The sixteen chalk tiles, each a little lighter than the one before.
  for (uint32_t n = 0; n < 16; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "wrdpuzz%02u", n);
    // Runs from 0xD0 to 0xD0 + 45 = 0xFD, so sixteen tiles just fit a byte; a seventeenth would
    // reach 0x100 and spill into the next channel. Blue stays 16 lower: tile 0 is 0xD0D0C0FF.
    const uint32_t shade = 0xD0 + 3 * n;
    const uint32_t fill = (shade << 24) | (shade << 16) | ((shade - 16) << 8) | 0xFF;
    t.push_back(PlainPicture(name, 32, 32, PanelPicture(32, 32, 2, fill, 0x404040FF)));
  }
  t.push_back(PlainPicture("English_SideScreen_left", 32, 64,
                           PanelPicture(32, 64, 2, 0x243C2CFF, 0x8A6A40FF)));
  t.push_back(PlainPicture("English_SideScreen_right", 32, 64,
                           PanelPicture(32, 64, 2, 0x243C2CFF, 0x8A6A40FF)));
  return t;
}

std::vector<DictionaryTextureSpec> ChemTextures() {
  struct Icon {
    const char* name;
    const char* text;
    uint32_t ink;
  };
  // The face buttons in their colours, shoulders, sticks, the pad's arrows
  // and the keys, each a letter or sign on a dark square.
  const Icon icons[] = {
      {"HRbutton_cross", "X", 0x7090E0FF},    {"HRbutton_circl", "O", 0xE06060FF},
      {"HRbutton_squa", "#", 0xE070C0FF},     {"HRbutton_tri", "A", 0x60D090FF},
      {"HRbutton_L1", "L1", 0xD0D0D0FF},      {"HRbutton_L2", "L2", 0xD0D0D0FF},
      {"HRbutton_L3", "L3", 0xD0D0D0FF},      {"HRbutton_R1", "R1", 0xD0D0D0FF},
      {"HRbutton_R2", "R2", 0xD0D0D0FF},      {"HRbutton_R3", "R3", 0xD0D0D0FF},
      {"HRbutton_L3a", "L", 0xD0D0D0FF},      {"HRbutton_R3a", "R", 0xD0D0D0FF},
      {"HRbutton_rotate", "@", 0xD0D0D0FF},   {"HRanalog_arrow", "^", 0xD0D0D0FF},
      {"HRbutton_glow", "*", 0xFFF0A0FF},     {"HRbutton_sucess", "+", 0x60E060FF},
      {"HRbutton_fail", "-", 0xE04040FF},     {"HRbutton_LR1_glow", "*", 0xFFF0A0FF},
      {"HRbutton_LR2_glow", "*", 0xFFF0A0FF}, {"dpad_up", "^", 0xD0D0D0FF},
      {"dpad_dwn", "V", 0xD0D0D0FF},          {"dpad_lef", "<", 0xD0D0D0FF},
      {"dpad_rig", ">", 0xD0D0D0FF},          {"HRbutton_W", "W", 0xD0D0D0FF},
      {"HRbutton_A", "A", 0xD0D0D0FF},        {"HRbutton_S", "S", 0xD0D0D0FF},
      {"HRbutton_D", "D", 0xD0D0D0FF},        {"HRbutton_Q", "Q", 0xD0D0D0FF},
      {"HRbutton_E", "E", 0xD0D0D0FF},        {"HRbutton_LMB", "LM", 0xD0D0D0FF},
      {"HRbutton_RMB", "RM", 0xD0D0D0FF}};
  std::vector<DictionaryTextureSpec> t;
  // The paper's alpha of 0xC0 leaves the dark square partly see-through.
  for (const Icon& i : icons) t.push_back(Label(i.name, i.text, 32, i.ink, 0x202020C0));
  return t;
}

// A disc of `ink` on clear ground, for the maths cursor and circles.
std::vector<uint8_t> DiscPicture(uint32_t size, uint32_t ink) {
  std::vector<uint8_t> pixels(size_t{size} * size * 4);
  const float r = float(size) * 0.5f;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      // Measured from pixel centres, which keeps the disc symmetric. At size 8 the radius is 4:
      // pixel (0, 3) has 12.25 + 0.25 = 12.5, within 16, while the corner (0, 0) has 24.5 and
      // stays clear.
      const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
      const uint32_t c = dx * dx + dy * dy <= r * r ? ink : 0u;
      uint8_t* p = &pixels[(size_t{y} * size + x) * 4];
      for (int k = 0; k < 4; ++k) p[k] = uint8_t(c >> (24 - 8 * k));
    }
  return pixels;
}

// The maths blackboard in its wooden frame, the cursor, the shapes and a
// triangle picture; the other pictures scripts name are not in the demo.
std::vector<DictionaryTextureSpec> MathTextures() {
  // The board and the square are opaque panels; the discs and the letter A used as the triangle
  // have clear ground around them.
  return {PlainPicture("math_back", 256, 128, PanelPicture(256, 128, 6, 0x24402CFF, 0x7A5A34FF)),
          PlainPicture("math_cursor", 32, 32, DiscPicture(32, 0xF0F0F0FF)),
          PlainPicture("math_circle", 64, 64, DiscPicture(64, 0xE8E8E0FF)),
          PlainPicture("math_square", 64, 64, PanelPicture(64, 64, 4, 0xE8E8E0FF, 0xB0B0A8FF)),
          Label("tri01", "A", 64, 0xE8E8E0FF, 0x00000000)};
}

// The art lesson's sprites: small discs and labels in the colours of their
// kinds, the brush, the lives and the frame round the canvas.
std::vector<DictionaryTextureSpec> ArtTextures() {
  struct Sprite {
    const char* name;
    const char* text;
    uint32_t ink;
  };
  const Sprite labels[] = {{"Bouncer", "B", 0xE0A040FF},    {"Clear", "C", 0xF49AC1FF},
                           {"Exploder", "!", 0xE04040FF},   {"FastLineCrawler", "F", 0xC060E0FF},
                           {"Floater", "o", 0x60C0E0FF},    {"Freeze", "Z", 0x6DCFF6FF},
                           {"Homer", "H", 0xA0A0A0FF},      {"LineCrawler", "L", 0x9060E0FF},
                           {"Reversal", "R", 0xA3D39CFF},   {"SmartLineCrawler", "S", 0xA0A0A0FF},
                           {"SpeedBoost", ">", 0xEAAB5DFF}, {"lives", "+", 0xF0F0F0FF}};
  std::vector<DictionaryTextureSpec> t;
  for (const Sprite& l : labels) t.push_back(Label(l.name, l.text, 16, l.ink, 0x00000000));
  t.push_back(PlainPicture("Exploder_Debris", 8, 8, DiscPicture(8, 0xE06030FF)));
  // Alpha 0xC0 here and 0x80 for the glow make these two discs translucent, unlike the other discs
  // in this list.
  t.push_back(PlainPicture("Explosion_Flash", 32, 32, DiscPicture(32, 0xFFF0C0C0)));
  t.push_back(PlainPicture("Glow", 32, 32, DiscPicture(32, 0xFFFFFF80)));
  t.push_back(PlainPicture("Mark_Particle", 8, 8, DiscPicture(8, 0xFFFFFFFF)));
  t.push_back(PlainPicture("Player", 16, 16, DiscPicture(16, 0xF8E060FF)));
  t.push_back(PlainPicture("Player_Reversal", 16, 16, DiscPicture(16, 0xA3D39CFF)));
  // The fill has zero alpha, so just the 3-pixel edge is visible. The size equals that of the
  // pictures from ArtPictures.
  t.push_back(PlainPicture("Frame", 128, 96, PanelPicture(128, 96, 3, 0x00000000, 0x7A5A34FF)));
  return t;
}

// The art lesson's picture in colour and its grey copy: bands of colour
// across a sky over green ground, with a red sun.
std::vector<DictionaryTextureSpec> ArtPictures() {
  constexpr uint32_t kW = 128, kH = 96;
  // grey takes its size from colour, so colour must be declared first.
  std::vector<uint8_t> colour(size_t{kW} * kH * 4), grey(colour.size());
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const float dx = float(x) - 92.0f, dy = float(y) - 24.0f;
      // The three layers are tried in turn and the later one wins: sky, then ground from row 64,
      // then the sun. The sky's sums stay below 256 for the 96 rows.
      uint8_t r = uint8_t(60 + y), g = uint8_t(120 + y), b = 230;
      // Green climbs from 150 to 210 over 16 columns and starts again, giving upright bands.
      if (y >= 64) r = 40, g = uint8_t(150 + (x % 16) * 4), b = 50;
      // A disc of radius 12, as 144 = 12 * 12, about (92, 24); it ends well above the ground.
      if (dx * dx + dy * dy < 144.0f) r = 235, g = 70, b = 40;
      uint8_t* c = &colour[(size_t{y} * kW + x) * 4];
      c[0] = r, c[1] = g, c[2] = b, c[3] = 255;
      // Weights of 3, 6 and 1 tenths add up to one, so white stays 255. The sun's (235, 70, 40)
      // gives 1165 / 10 = 116.
      const uint8_t l = uint8_t((int(r) * 3 + int(g) * 6 + int(b)) / 10);
      uint8_t* m = &grey[(size_t{y} * kW + x) * 4];
      m[0] = m[1] = m[2] = l, m[3] = 255;
    }
  return {PlainPicture("BG_1", kW, kH, std::move(colour)),
          PlainPicture("BG_1_mono", kW, kH, std::move(grey))};
}

// The geography lesson's hands, pin, marker and penalty sign.
std::vector<DictionaryTextureSpec> GeographyCommonTextures() {
  // The hands are plain discs told apart by colour alone.
  return {Label("star_sticker", "*", 32, 0xF0D040FF, 0x00000000),
          PlainPicture("closedhand", 32, 32, DiscPicture(32, 0xE0B090FF)),
          PlainPicture("openhand", 32, 32, DiscPicture(32, 0xF0C8A0FF)),
          PlainPicture("closedhandhalo", 32, 32, DiscPicture(32, 0xA0A0FFFF)),
          Label("minus_5", "-5", 32, 0xE04040FF, 0x00000000),
          Label("pin", "o", 16, 0xD03030FF, 0x00000000),
          Label("x_target", "X", 32, 0xFF4040FF, 0x00000000)};
}

// The level-1 map: a sea with one land panel, and the sixteen flags in
// three stripes each, with their pinned pictures the same flags framed.
std::vector<DictionaryTextureSpec> GeographyEuropeTextures() {
  static const char* const kFlags[16] = {"flag_ita", "flag_ger", "flag_fra", "flag_uk",
                                         "flag_swi", "flag_spa", "flag_por", "flag_den",
                                         "flag_fin", "flag_swe", "flag_gre", "flag_ire",
                                         "flag_nor", "flag_pol", "flag_rom", "flag_ukr"};
  std::vector<DictionaryTextureSpec> t;
  // The 24-pixel edge is the sea and the fill is the land, 208 x 80 pixels in the middle.
  t.push_back(PlainPicture("europe", 256, 128, PanelPicture(256, 128, 24, 0x5E8A4CFF, 0x2A4E8AFF)));
  for (uint32_t k = 0; k < 16; ++k) {
    // The outer stripes: a grey base with k * 0x3B, cut to a byte, added at green. Flag 1 gets
    // 0x407B40FF. From flag to flag the added byte differs, as 0x3B is odd, and the alpha stays
    // 0xFF.
    const uint32_t a = 0x40404000u + ((k * 0x3Bu) & 0xFFu) * 0x10000u + 0xFFu;
    // The middle stripe loses 8 of red a flag, from 0xE0 down to 0x68 at k = 15, so the
    // subtraction does not touch other channels.
    const uint32_t b = 0xE0E0E0FFu - k * 0x08000000u;
    std::vector<uint8_t> px(32 * 24 * 4);
    for (uint32_t y = 0; y < 24; ++y)
      for (uint32_t x = 0; x < 32; ++x) {
        // Columns 11 to 21 are the middle stripe; the left one is 11 wide and the right one 10.
        const uint32_t c = x / 11 == 1 ? b : a;
        for (int i = 0; i < 4; ++i) px[(size_t{y} * 32 + x) * 4 + i] = uint8_t(c >> (24 - 8 * i));
      }
    t.push_back(PlainPicture(kFlags[k], 32, 24, px));
    // Entry 6, flag_por, breaks the pattern: its pinned name is flag_port_p, so moving entries in
    // kFlags means changing this number.
    const std::string pinned = k == 6 ? std::string("flag_port_p") : std::string(kFlags[k]) + "_p";
    // Filled with the outer stripe's colour alone, inside a dark frame.
    t.push_back(PlainPicture(pinned.c_str(), 32, 24, PanelPicture(32, 24, 2, a, 0x202020FF)));
  }
  return t;
}

DemoStreamItem Dictionary(const char* file, const std::vector<DictionaryTextureSpec>& textures) {
  return DemoStreamItem{file, BuildTextureDictionaryBytes(textures)};
}
}  // namespace

std::vector<DictionaryTextureSpec> DemoGradeIcons() {
  return {Label("Grade_check", "V", 16, 0x40D060FF, 0x00000000),
          Label("Grade_cross", "X", 16, 0xE04040FF, 0x00000000)};
}

std::vector<DemoStreamItem> DemoLessonDictionaries() {
  // An engine that already runs is used as it is and left running at the end.
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  std::vector<DemoStreamItem> items;
  items.push_back(Dictionary("MG_Dialog.nft", DialogTextures()));
  items.push_back(Dictionary("MG_English.nft", EnglishTextures()));
  items.push_back(Dictionary("MG_Chem.nft", ChemTextures()));
  items.push_back(Dictionary("MG_Math.nft", MathTextures()));
  items.push_back(Dictionary("MG_Art.nft", ArtTextures()));
  items.push_back(Dictionary("MG_Art_1.nft", ArtPictures()));
  items.push_back(Dictionary("MG_Geography_Common.nft", GeographyCommonTextures()));
  items.push_back(Dictionary("MG_Geography_Europe.nft", GeographyEuropeTextures()));
  items.push_back(
      Dictionary("crest.nft",
                 {PlainPicture("crest", 64, 64, PanelPicture(64, 64, 6, 0x6A2020FF, 0xA6933FFF))}));
  // The items hold serialised bytes, so they stay usable once the engine has stopped.
  if (start) NiShutdown();
  return items;
}
