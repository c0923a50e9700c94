/*
 * Draws the two lessons' pictures in code, packs them into texture dictionaries in memory, adds
 * the lessons' texts to the caller's table and writes the music chart to disk. Shapes are painted
 * on a Canvas and lettered pictures come from DemoTextPicture by way of Label; both end as texture
 * specs, gathered into lists that Dictionary turns into named file bytes. DemoBioMusicDictionaries
 * returns those bytes and writes nothing itself. The three public functions share no state, so
 * they can run in any order.
 */
#include "tools/lib/demo_bio_music.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <utility>

#include "engine/core/ni_init.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/demo_font.h"
#include "tools/lib/music_chart_writer.h"
#include "tools/lib/text_table_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {
// An RGBA picture painted with shapes in its own units: a picture covering
// `spanX` by `spanY` units centred on (0, 0), y downwards, so the frog's
// pictures are drawn in the lesson's screen units.
class Canvas {
 public:
  Canvas(uint32_t w, uint32_t h, float spanX, float spanY, uint32_t fill)
      : w_(w), h_(h), spanX_(spanX), spanY_(spanY), px_(size_t{w} * h * 4) {
    // The background is a shape that holds everywhere, so a fill of 0 starts the picture fully
    // transparent. px_ already has its full size here, which Paint relies on.
    Paint([](float, float) { return true; }, fill);
  }
  // Replaces the colour, alpha included, of the pixels whose centre passes the test. Nothing is
  // blended, so a later shape hides an earlier one even when its own colour is half transparent,
  // and the order of calls decides what is on top.
  template <typename Inside>
  void Paint(Inside inside, uint32_t c) {
    for (uint32_t y = 0; y < h_; ++y)
      for (uint32_t x = 0; x < w_; ++x) {
        // The half-pixel offset samples the centre and keeps the picture symmetric about 0. With
        // 256 pixels over 853 units a pixel is about 3.3 units wide, so column 0 lies at about
        // -424.8 and column 255 at about 424.8.
        const float ux = (float(x) + 0.5f) / float(w_) * spanX_ - spanX_ * 0.5f;
        const float uy = (float(y) + 0.5f) / float(h_) * spanY_ - spanY_ * 0.5f;
        if (!inside(ux, uy)) continue;
        uint8_t* p = &px_[(size_t{y} * w_ + x) * 4];
        // Colours are written as 0xRRGGBBAA: the shifts 24, 16, 8 and 0 store red, green, blue and
        // alpha in that order whatever the machine's byte order.
        for (int k = 0; k < 4; ++k) p[k] = uint8_t(c >> (24 - 8 * k));
      }
  }
  // Both radii are divisors and must not be zero. Parts that reach past the canvas are simply cut
  // off, since only its own pixels are tested.
  void Ellipse(float cx, float cy, float rx, float ry, uint32_t c) {
    Paint(
        [=](float x, float y) {
          const float dx = (x - cx) / rx, dy = (y - cy) / ry;
          return dx * dx + dy * dy <= 1.0f;
        },
        c);
  }
  void Disc(float cx, float cy, float r, uint32_t c) { Ellipse(cx, cy, r, r, c); }
  // A limb: every point within `r` of the segment from a to b.
  void Capsule(float ax, float ay, float bx, float by, float r, uint32_t c) {
    Paint(
        [=](float x, float y) {
          const float vx = bx - ax, vy = by - ay;
          float t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy);
          // Holding t between 0 and 1 keeps the nearest point on the segment itself, which gives
          // the limb its round ends; without it the shape would run on as an endless band.
          t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
          const float dx = x - ax - t * vx, dy = y - ay - t * vy;
          return dx * dx + dy * dy <= r * r;
        },
        c);
  }
  void Rect(float x0, float y0, float x1, float y1, uint32_t c) {
    Paint([=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }, c);
  }
  // Moves the pixels out instead of copying them, so this has to be the last call on a canvas: the
  // size stays but the buffer behind it is gone.
  DictionaryTextureSpec Texture(const char* name) {
    DictionaryTextureSpec t;
    t.name = name;
    t.width = w_;
    t.height = h_;
    t.pixels = std::move(px_);
    return t;
  }

 private:
  uint32_t w_, h_;
  float spanX_, spanY_;
  std::vector<uint8_t> px_;
};

constexpr uint32_t kTray = 0x7C8894FF, kTrayRim = 0x4E5862FF;
constexpr uint32_t kSkin = 0x5E9E3CFF, kSkinDark = 0x3E6E28FF, kBelly = 0xC8D890FF;
constexpr uint32_t kFlesh = 0xB04848FF;

DictionaryTextureSpec Label(const char* name, const char* text, uint32_t size, uint32_t ink,
                            uint32_t paper) {
  DictionaryTextureSpec t;
  t.name = name;
  t.width = t.height = size;
  t.pixels = DemoTextPicture(text, size, size, ink, paper);
  return t;
}

// The canvas is 2 units wide, so radius 1 just touches its edges at any size. The rim takes the
// outer fifth of the radius: 3.2 pixels for a 32-pixel picture, but only 0.8 for the 8-pixel one.
DictionaryTextureSpec Disc(const char* name, uint32_t size, uint32_t ink, uint32_t rim) {
  Canvas c(size, size, 2.0f, 2.0f, 0);
  c.Disc(0.0f, 0.0f, 1.0f, rim);
  c.Disc(0.0f, 0.0f, 0.8f, ink);
  return c.Texture(name);
}

// The whole frog on its back in the tray, the four feet where the pins go.
DictionaryTextureSpec FrogLong() {
  // 853 by 480 units on 256 by 144 pixels keeps both axes at nearly the same scale, so discs stay
  // round.
  Canvas c(256, 144, 853.0f, 480.0f, kTray);
  c.Rect(-300.0f, -230.0f, 300.0f, 230.0f, kTrayRim);
  // Painting the tray colour again 10 units further in leaves the rim as a frame about 3 pixels
  // wide.
  c.Rect(-290.0f, -220.0f, 290.0f, 220.0f, kTray);
  struct Limb {
    float hipX, hipY, kneeX, kneeY, footX, footY;
  };
  const Limb limbs[4] = {{-50.0f, -60.0f, -110.0f, -80.0f, -54.0f, -120.0f},
                         {50.0f, -60.0f, 115.0f, -85.0f, 61.0f, -124.0f},
                         {-45.0f, 90.0f, -150.0f, 160.0f, -32.0f, 135.0f},
                         {45.0f, 90.0f, 150.0f, 150.0f, 29.0f, 122.5f}};
  // Limbs come before the body because each hip lies inside the body's ellipse, which then covers
  // the joint. The foot's disc follows its own shin so that it stays on top of it.
  for (const Limb& l : limbs) {
    c.Capsule(l.hipX, l.hipY, l.kneeX, l.kneeY, 16.0f, kSkin);
    c.Capsule(l.kneeX, l.kneeY, l.footX, l.footY, 13.0f, kSkin);
    c.Disc(l.footX, l.footY, 14.0f, kSkinDark);
  }
  c.Ellipse(0.0f, 10.0f, 78.0f, 120.0f, kSkin);
  c.Ellipse(0.0f, 15.0f, 58.0f, 95.0f, kBelly);
  c.Ellipse(0.0f, -135.0f, 58.0f, 42.0f, kSkin);
  for (float side : {-1.0f, 1.0f}) {
    c.Disc(side * 34.0f, -158.0f, 14.0f, 0xE8E8C0FF);
    c.Disc(side * 34.0f, -158.0f, 6.0f, 0x202020FF);
  }
  return c.Texture("frog_long");
}

// The belly close up, its middle where the first cut runs.
DictionaryTextureSpec FrogClose() {
  Canvas c(256, 144, 853.0f, 480.0f, kTray);
  // The half height of 260 exceeds the canvas's 240, so the skin runs off the top and bottom as in
  // a close view.
  c.Ellipse(0.0f, 0.0f, 230.0f, 260.0f, kSkin);
  c.Ellipse(0.0f, 0.0f, 190.0f, 215.0f, kBelly);
  c.Ellipse(0.0f, 0.0f, 70.0f, 140.0f, 0xA04040FF);
  return c.Texture("frog_close");
}

// A skin flap over one half of the belly, its cut edge darker.
DictionaryTextureSpec Flap(const char* name, bool right, uint32_t skin) {
  Canvas c(128, 448, 128.0f, 448.0f, 0);
  c.Ellipse(0.0f, 0.0f, 62.0f, 222.0f, kSkinDark);
  c.Ellipse(0.0f, 0.0f, 56.0f, 214.0f, skin);
  // The strip is 16 units wide, on the right side for a right flap and on the left for a left one.
  // It is painted last and square, so towards its ends it also colours pixels outside the ellipse.
  c.Rect(right ? 48.0f : -64.0f, -200.0f, right ? 64.0f : -48.0f, 200.0f, kSkinDark);
  return c.Texture(name);
}

DictionaryTextureSpec Organ(const char* name, uint32_t size, uint32_t ink) {
  Canvas c(size, size, 2.0f, 2.0f, 0);
  c.Ellipse(0.0f, 0.0f, 0.95f, 0.75f, 0x602020FF);
  c.Ellipse(0.0f, 0.0f, 0.85f, 0.65f, ink);
  return c.Texture(name);
}

std::vector<DictionaryTextureSpec> BiologyTools() {
  std::vector<DictionaryTextureSpec> t;
  t.push_back(Disc("hand2", 32, 0xF0C8A0FF, 0x805838FF));
  t.push_back(Label("magnifying", "Q", 48, 0xE0E0FFFF, 0x00000000));
  t.push_back(Label("pin_long", "!", 48, 0xE04040FF, 0x00000000));
  t.push_back(Label("forceps", "V", 48, 0xD0D0D0FF, 0x00000000));
  t.push_back(Label("scalpel", "/", 48, 0xE0E0E0FF, 0x00000000));
  t.push_back(Disc("pin", 12, 0xE04040FF, 0x602020FF));
  // The icons have a paper of alpha 0x80, a half-transparent backing, where the tools above use
  // alpha 0 and show the sign alone.
  t.push_back(Label("icon_magnify", "Q", 40, 0xF0F0F0FF, 0x30405080));
  t.push_back(Label("icon_pin", "!", 40, 0xF0F0F0FF, 0x30405080));
  t.push_back(Label("icon_forceps", "V", 40, 0xF0F0F0FF, 0x30405080));
  t.push_back(Label("icon_scalpel", "/", 40, 0xF0F0F0FF, 0x30405080));
  t.push_back(Disc("cut_dot", 8, 0xF0F0F0FF, 0x202020FF));
  t.push_back(Label("bio_arrow", ">", 32, 0xF0D040FF, 0x00000000));
  t.push_back(Label("bio_bonus", "+", 32, 0x60E060FF, 0x00000000));
  t.push_back(Label("x_target", "X", 24, 0xFFFFFFFF, 0x00000000));
  t.push_back(Disc("petri_dish", 64, 0xD8E8F080, 0xA0B0C0FF));
  return t;
}

// The frog's pictures over its three dictionaries (4, 5 and 5 of them).
std::vector<std::vector<DictionaryTextureSpec>> FrogDictionaries() {
  std::vector<std::vector<DictionaryTextureSpec>> d(3);
  d[0].push_back(FrogLong());
  d[0].push_back(FrogClose());
  d[0].push_back(Organ("frog_guts", 64, 0xC06060FF));
  d[0].push_back(Organ("frog_heart", 64, 0xD03030FF));
  d[1].push_back(Organ("frog_stoma", 64, 0xD09060FF));
  d[1].push_back(Organ("frog_intes", 64, 0xC07070FF));
  d[1].push_back(Flap("frog_flap_r_closed", true, 0xB4CC7CFF));
  d[1].push_back(Flap("frog_flap_l_closed", false, 0xB4CC7CFF));
  d[1].push_back(Flap("frog_flap_r_pinch", true, 0xB8C880FF));
  d[2].push_back(Flap("frog_flap_l_pinch", false, 0xB8C880FF));
  d[2].push_back(Flap("frog_flap_r_pull", true, 0xA8B870FF));
  d[2].push_back(Flap("frog_flap_l_pull", false, 0xA8B870FF));
  d[2].push_back(Flap("frog_flap_r_open", true, kFlesh));
  d[2].push_back(Flap("frog_flap_l_open", false, kFlesh));
  return d;
}

// The falling note: a white arrow pointing down.
DictionaryTextureSpec NoteArrow() {
  Canvas c(32, 32, 32.0f, 32.0f, 0);
  c.Rect(-5.0f, -14.0f, 5.0f, 2.0f, 0xF0F0F0FF);
  // The head is 28 units wide at y = 0 and narrows to a point at y = 14. The shaft reaches down to
  // y = 2, so the two overlap without a gap.
  c.Paint([](float x, float y) { return y >= 0.0f && y <= 14.0f && std::fabs(x) <= 14.0f - y; },
          0xF0F0F0FF);
  return c.Texture("music_arrow_32");
}

// A player's board: the lane's line with the two targets the notes fall to,
// under the button icons.
DictionaryTextureSpec Panel(const char* name, uint32_t fill) {
  Canvas c(256, 128, 256.0f, 128.0f, 0);
  c.Rect(-128.0f, -64.0f, 128.0f, 64.0f, 0xC8B890FF);
  c.Rect(-124.0f, -60.0f, 124.0f, 60.0f, fill);
  c.Rect(-124.0f, -26.0f, 124.0f, -22.0f, 0xE0D8C0FF);
  // The targets are centred on the line's middle, y = -24. The inner disc puts the board's fill
  // back, alpha included, which leaves a ring 4 units wide and clears the line from inside it.
  for (float x : {-11.0f, 53.0f}) {
    c.Disc(x, -24.0f, 18.0f, 0xE0D8C0FF);
    c.Disc(x, -24.0f, 14.0f, fill);
  }
  return c.Texture(name);
}

std::vector<DictionaryTextureSpec> MusicTextures() {
  return {NoteArrow(),
          Label("Explosion_Flash", "*", 32, 0xFFF0A0FF, 0x00000000),
          Label("Glow", "o", 32, 0xFFFFC0FF, 0x00000000),
          Label("music_star", "*", 32, 0xF0D040FF, 0x00000000),
          Label("goldstar", "*", 32, 0xE0B020FF, 0x00000000),
          Panel("music_panel2", 0x402838E0),
          Panel("music_panel1", 0x283848E0)};
}

DemoStreamItem Dictionary(const char* file, const std::vector<DictionaryTextureSpec>& textures) {
  return DemoStreamItem{file, BuildTextureDictionaryBytes(textures)};
}
}  // namespace

std::vector<DemoStreamItem> DemoBioMusicDictionaries() {
  // The engine is started only if it is not running, and only then shut down again, so a caller's
  // running engine is left alone. All the dictionaries are built before the shutdown.
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  std::vector<DemoStreamItem> items;
  items.push_back(Dictionary("MG_Biology.nft", BiologyTools()));
  const auto frog = FrogDictionaries();
  const char* const names[3] = {"MG_BioFrog1.nft", "MG_BioFrog2.nft", "MG_BioFrog3.nft"};
  for (int d = 0; d < 3; ++d) items.push_back(Dictionary(names[d], frog[size_t(d)]));
  items.push_back(Dictionary("MG_Music.nft", MusicTextures()));
  if (start) NiShutdown();
  return items;
}

void AddDemoBioMusicTexts(TextTableBuilder* table) {
  table->Add("MGBI_INFO", u"Follow the teacher's steps to dissect the frog.")
      .Add("MGBI_FOOTER", u"Continue")
      .Add("MGBI_TIME", u"Time ~i~:~z~")
      .Add("MGBI_SCORE", u"Done ~i~%");
  const char16_t* const frog[15] = {u"Pin the frog's feet to the tray.",
                                    u"Cut down the middle of the belly.",
                                    u"Cut across the top.",
                                    u"Cut across the bottom.",
                                    u"Pull the skin open.",
                                    u"Pin the skin back.",
                                    u"Find the heart.",
                                    u"Cut round the heart.",
                                    u"Take the heart out.",
                                    u"Find the stomach.",
                                    u"Cut round the stomach.",
                                    u"Take the stomach out.",
                                    u"Find the intestines.",
                                    u"Cut round the intestines.",
                                    u"Take the intestines out."};
  // The step number is both the key's ending and the index of its text, so a new step must raise
  // the array size and this bound together. The longest key, "MGBI_FROG_14", fits the buffer
  // easily.
  for (int s = 0; s < 15; ++s) {
    char key[24];
    std::snprintf(key, sizeof key, "MGBI_FROG_%d", s);
    table->Add(key, frog[s]);
  }
  table->Add("MC_INFO", u"Press the buttons as the notes reach the line.")
      .Add("MC_FOOTER", u"Continue")
      .Add("MC_DI_FOOTER", u"Continue")
      .Add("MC_PERFECT", u"Perfect!")
      .Add("MC_GOOD", u"Good")
      .Add("MC_BONUS", u"Bonus")
      .Add("MC_SCORE", u"Score ~i~%");
}

bool WriteDemoMusicChart(const std::string& root) {
  // Ten notes and the song's end.
  const char* const commands[10] = {
      "COMMAND_LEFT", "COMMAND_RIGHT", "COMMAND_LEFT", "COMMAND_DOWN", "COMMAND_RIGHT",
      "COMMAND_LEFT", "COMMAND_RIGHT", "COMMAND_DOWN", "COMMAND_LEFT", "COMMAND_RIGHT"};
  const char* const notes[10] = {"C4", "E4", "G4", "C5", "G4", "E4", "F4", "A4", "G4", "C4"};
  std::vector<MusicChartRecordSpec> chart;
  // Seven notes to play, then three close together that fall as the row ends.
  const float times[10] = {1.0f, 2.1f, 3.2f, 4.3f, 5.4f, 6.5f, 7.6f, 9.0f, 9.5f, 10.0f};
  for (int k = 0; k < 10; ++k) chart.push_back({commands[k], notes[k], times[k]});
  // The end record goes last, 0.6 after the final note, so the times keep rising through the
  // chart.
  chart.push_back({"COMMAND_END", "END", 10.6f});
  const std::vector<uint8_t> bytes = EncodeMusicChart(chart);
  const std::string folder = root + "/Config/MusicClassData";
  if (!plat::MakeFolder(folder) ||
      !plat::WriteFileAtomic(folder + "/" + kDemoMusicChart, bytes.data(), bytes.size())) {
    plat::Log("demo data: cannot write the music chart under '%s'", folder.c_str());
    return false;
  }
  return true;
}
