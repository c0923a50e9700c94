/*
 * Draws small pictures from formulas and packs them into three texture dictionaries, and
 * synthesises short tones for two sound banks. The picture functions hand Drawn a colour rule that
 * it runs once per pixel; the resulting RGBA bytes go through PlainPicture into Dictionary, which
 * returns a named stream item. The sound half goes through DemoToneBank and is written to disk
 * straight away. The two halves share no state and can run in either order, but building the
 * dictionaries needs the Ni engine running.
 */
#include "tools/lib/demo_darts_lock.h"

#include <cmath>
#include <utility>

#include "engine/core/ni_init.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/demo_font.h"
#include "tools/lib/sound_bank_writer.h"
#include "tools/lib/text_table_writer.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {
constexpr float kPi = 3.14159265f;

using Pixels = std::vector<uint8_t>;

// Colours are 0xRRGGBBAA and stored red first, whatever the machine's byte order. Nothing checks
// bounds, so x must be below width and y inside the buffer.
void Put(Pixels& px, uint32_t width, uint32_t x, uint32_t y, uint32_t rgba) {
  uint8_t* p = &px[(size_t{y} * width + x) * 4];
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(rgba >> (24 - 8 * k));
}

// The low byte of ink and paper is alpha, so a paper of 0u leaves only the glyph visible.
DictionaryTextureSpec Label(const char* name, const char* text, uint32_t size, uint32_t ink,
                            uint32_t paper) {
  return PlainPicture(name, size, size, DemoTextPicture(text, size, size, ink, paper));
}

// Each pixel of a size x size picture by its offset from the centre, in units of the half size.
template <typename F>
Pixels Drawn(uint32_t size, F colourAt) {
  Pixels px(size_t{size} * size * 4, 0);
  const float half = float(size) * 0.5f;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x)
      Put(px, size, x, y,
          colourAt((float(x) + 0.5f - half) / half, (float(y) + 0.5f - half) / half));
  return px;
}

// The reticle: a white ring with a cross and a dot.
Pixels Reticle(uint32_t size) {
  return Drawn(size, [](float x, float y) -> uint32_t {
    const float r = std::sqrt(x * x + y * y);
    const bool ring = r > 0.7f && r < 0.82f;
    // The lower limit on r leaves a clear gap between the centre dot and the arms; the arms run
    // through the ring and end just outside it.
    const bool cross = (std::fabs(x) < 0.05f || std::fabs(y) < 0.05f) && r > 0.25f && r < 0.95f;
    return ring || cross || r < 0.08f ? 0xFFFFFFFFu : 0u;
  });
}

// A soft dark disc, the hole a dart leaves.
Pixels Shadow(uint32_t size) {
  return Drawn(size, [](float x, float y) -> uint32_t {
    const float r = std::sqrt(x * x + y * y);
    // Alpha fades from the centre outwards: r = 0.5 gives 200 * 0.5 = 100. It stays at or below
    // 200, so the OR cannot spill into the colour bytes, and the r < 1 test keeps a negative value
    // from being converted to unsigned.
    return r < 1.0f ? 0x10101000u | uint32_t(200.0f * (1.0f - r)) : 0u;
  });
}

Pixels Bar(uint32_t w, uint32_t h, uint32_t rgba) {
  Pixels px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) Put(px, w, x, y, rgba);
  return px;
}

// The dial: a dark face with forty ticks, every fifth long, and a red mark at the top.
Pixels Dial(uint32_t size) {
  return Drawn(size, [](float x, float y) -> uint32_t {
    const float r = std::sqrt(x * x + y * y);
    if (r >= 1.0f) return 0u;
    if (r < 0.2f) return 0xA0A0A8FFu;
    // Swapped arguments put zero at the top and make the angle grow clockwise, from -pi to pi.
    const float a = std::atan2(x, -y);
    const float step = 2.0f * kPi / 40.0f;
    // The angle in ticks of 9 degrees: the right-hand side, a = pi / 2, gives n = 10, a long tick.
    // Left of the top n is negative, which the remainder test tolerates because it only compares
    // with zero.
    const float n = a / step;
    const float off = std::fabs(n - std::round(n));
    const bool major = static_cast<int>(std::lround(n)) % 5 == 0;
    if (r > (major ? 0.72f : 0.82f) && r < 0.95f && off < 0.12f)
      return std::fabs(a) < step * 0.5f ? 0xE03030FFu : 0xF0F0F0FFu;
    return r > 0.95f ? 0x909098FFu : 0x202028FFu;
  });
}

// The body: a rounded brass block with a dark keyhole ring where the dial sits.
Pixels Body(uint32_t size) {
  return Drawn(size, [](float x, float y) -> uint32_t {
    const float ax = std::fabs(x), ay = std::fabs(y);
    // How far the pixel lies past the inner 0.7 square on each axis; measuring a 0.25 radius from
    // there rounds the corners. At (0.9, 0.9) this gives 0.04 + 0.04 = 0.08, above 0.0625, so the
    // pixel is clear.
    const float cx = std::fmax(ax - 0.7f, 0.0f), cy = std::fmax(ay - 0.7f, 0.0f);
    if (cx * cx + cy * cy > 0.25f * 0.25f || ax > 0.95f || ay > 0.95f) return 0u;
    const float r = std::sqrt(x * x + y * y);
    if (r > 0.74f && r < 0.8f) return 0x504020FFu;
    return ay > 0.85f ? 0x8A7030FFu : 0xC8A848FFu;
  });
}

// The shackle: a steel arch over the body, open below.
Pixels Shackle(uint32_t size) {
  return Drawn(size, [](float x, float y) -> uint32_t {
    // The legs span |x| from 0.45 to 0.65, the same as the arch's inner and outer radii, and start
    // at the height of its centre, y = -0.2, so the two join without a step. Change these numbers
    // together.
    const bool leg = std::fabs(std::fabs(x) - 0.55f) < 0.1f && y > -0.2f && y < 0.9f;
    const float r = std::sqrt(x * x + (y + 0.2f) * (y + 0.2f));
    const bool arch = y <= -0.2f && r > 0.45f && r < 0.65f;
    return leg || arch ? 0xD0D0D8FFu : 0u;
  });
}

// An arrow pointing right.
Pixels ArrowRight(uint32_t size) {
  return Drawn(size, [](float x, float y) -> uint32_t {
    const bool shaft = x > -0.8f && x < 0.2f && std::fabs(y) < 0.2f;
    // The half height shrinks linearly from 0.66 at x = 0.2 to nothing at the tip, x = 0.8.
    const bool head = x >= 0.2f && x < 0.8f && std::fabs(y) < (0.8f - x) * 1.1f;
    return shaft || head ? 0xFFFFFFFFu : 0u;
  });
}

DemoStreamItem Dictionary(const char* file, const std::vector<DictionaryTextureSpec>& textures) {
  return DemoStreamItem{file, BuildTextureDictionaryBytes(textures)};
}

}  // namespace

// Position in the list ties the parts together: sound i uses wave index i, the cue named with
// suffix i + 1, and grain number i + 1. For "DartsWaves", DartHit gets wave 0, cue
// "DartsWavesTone1" and Wave(1). The waves and cues must therefore keep the order of the list.
std::vector<uint8_t> DemoToneBank(const char* waves,
                                  const std::vector<std::pair<const char*, double>>& sounds) {
  constexpr uint32_t kRate = 22050;
  std::vector<WaveSpec> specs;
  std::vector<CueSpec> engine;
  std::vector<SeaSound> sea;
  const std::string stem = std::string(waves) + "Tone";
  for (size_t i = 0; i < sounds.size(); ++i) {
    specs.push_back({SineTone(sounds[i].second, 0.08, kRate, 0.4), kRate});
    engine.push_back({stem + std::to_string(i + 1), uint16_t(i), 0});
  }
  const Bytes waveBank = WriteWaveBank(waves, specs);
  const Bytes soundBank = WriteEngineSoundBank(waves, engine);
  for (size_t i = 0; i < sounds.size(); ++i)
    sea.push_back({sounds[i].first, stem, 0.7f, {grain::Wave(int32_t(i) + 1)}});
  return WriteSeaFile(sea, soundBank, waveBank);
}
std::vector<DemoStreamItem> DemoDartsLockDictionaries() {
  // Starts the engine only if the caller has not, and the same flag decides the shutdown below, so
  // a caller's running engine is left alone.
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  std::vector<DemoStreamItem> items;
  items.push_back(
      Dictionary("MG_Darts.nft", {PlainPicture("dart_model", 64, 64, Reticle(64)),
                                  PlainPicture("dart_tally_ver", 4, 16, Bar(4, 16, 0xF0F0F0FF)),
                                  PlainPicture("dart_tally_hor", 16, 4, Bar(16, 4, 0xF0F0F0FF)),
                                  PlainPicture("dart_shad", 16, 16, Shadow(16))}));
  items.push_back(
      Dictionary("MG_KpUps.nft", {Label("HRbutton_L3", "L3", 32, 0xD0D0D0FF, 0x202020C0),
                                  Label("HRbutton_R3", "R3", 32, 0xD0D0D0FF, 0x202020C0),
                                  Label("HRbutton_L3a", "L", 32, 0xD0D0D0FF, 0x202020C0),
                                  Label("HRbutton_R3a", "R", 32, 0xD0D0D0FF, 0x202020C0),
                                  Label("HRanalog_arrow", "^", 32, 0xF0F0F0FF, 0u),
                                  Label("HRbutton_glow", "*", 32, 0xFFF0A0FF, 0u),
                                  Label("HRbutton_sucess", "+", 32, 0x60E060FF, 0u),
                                  Label("HRbutton_fail", "X", 32, 0xE04040FF, 0u)}));
  items.push_back(Dictionary("MG_Lock.nft", {PlainPicture("LockDial", 128, 128, Dial(128)),
                                             PlainPicture("LockBody", 128, 128, Body(128)),
                                             PlainPicture("LockArm", 128, 128, Shackle(128)),
                                             PlainPicture("LockArrowR", 32, 32, ArrowRight(32))}));
  if (start) NiShutdown();
  return items;
}

void AddDemoDartsLockTexts(TextTableBuilder* table) { table->Add("MGDA_NUMBER", u"~i~"); }

bool WriteDemoDartsLockBanks(const std::string& root) {
  const Bytes darts = DemoToneBank("DartsWaves", {{"DartHit", 330.0}, {"DartMiss", 196.0}});
  const Bytes lock = DemoToneBank(
      "LockWaves", {{"LckNumClick", 2637.0}, {"Tumbler1", 1175.0}, {"LckOpen", 880.0}});
  const std::string folder = root + "/audio/xact/";
  // The short-circuit order matters: the folder must exist before the writes, and the first
  // failure skips the rest. If only the lock bank fails, the darts bank is already on disk and
  // stays there.
  if (!plat::EnsureFolder(root + "/audio/xact") ||
      !plat::WriteFileAtomic(folder + kDemoDartsBank + ".sea", darts.data(), darts.size()) ||
      !plat::WriteFileAtomic(folder + kDemoLockBank + ".sea", lock.data(), lock.size())) {
    plat::Log("demo data: the darts or lock bank could not be written under '%s'", root.c_str());
    return false;
  }
  return true;
}
