#include "tools/lib/texture_dictionary_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/ni_init.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/demo_font.h"
#include "tools/lib/demo_lesson_textures.h"
#include "tools/lib/scene_bytes.h"

std::vector<uint8_t> BuildTextureDictionaryBytes(
    const std::vector<DictionaryTextureSpec>& textures) {
  if (!NiIsInitialised()) return {};
  NiStream stream;
  for (const DictionaryTextureSpec& spec : textures) {
    const NiPixelFormat& format = spec.compressed ? NiPixelFormat::DXT1 : NiPixelFormat::RGBA32;
    NiPixelDataPtr pixels = new NiPixelData(spec.width, spec.height, format, 1, 1);
    std::memset(pixels->GetPixels(0), 0x7F, pixels->GetSizeInBytes(0));
    if (!spec.compressed && spec.pixels.size() == pixels->GetSizeInBytes(0)) {
      std::memcpy(pixels->GetPixels(0), spec.pixels.data(), spec.pixels.size());
    } else if (spec.colour && !spec.compressed) {
      uint8_t* p = pixels->GetPixels(0);
      for (uint32_t i = 0; i < spec.width * spec.height; ++i, p += 4) {
        const uint32_t c = spec.accent && i % 5 == 4 ? spec.accent : spec.colour;
        for (int k = 0; k < 4; ++k) p[k] = uint8_t(c >> (24 - 8 * k));
      }
    }
    auto* texture = new NiSourceTexture;
    texture->SetFilename(spec.name.c_str());
    texture->SetSourcePixelData(pixels);
    stream.InsertObject(texture);
  }
  return SceneFileBytes(stream);
}

bool WriteTextureDictionary(const std::string& dataName,
                            const std::vector<DictionaryTextureSpec>& textures) {
  if (!NiIsInitialised()) NiInit(nullptr);
  const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(textures);
  const auto path = plat::ResolveDataPath(dataName, true);
  if (bytes.empty() || !path) {
    plat::Log("texture dictionary '%s' could not be written", dataName.c_str());
    return false;
  }
  const size_t slash = path->find_last_of('/');
  if (slash != std::string::npos) plat::EnsureFolder(path->substr(0, slash));
  return plat::WriteFileAtomic(*path, bytes.data(), bytes.size());
}

namespace {
// A frame `border` pixels wide in `colour` (0xRRGGBBAA) around a clear middle.
std::vector<uint8_t> FramePicture(uint32_t width, uint32_t height, uint32_t border,
                                  uint32_t colour) {
  std::vector<uint8_t> pixels(size_t{width} * height * 4, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      if (x >= border && y >= border && x + border < width && y + border < height) continue;
      uint8_t* p = &pixels[(size_t{y} * width + x) * 4];
      for (int k = 0; k < 4; ++k) p[k] = uint8_t(colour >> (24 - 8 * k));
    }
  return pixels;
}
// A disc (inner 0) or a ring of `colour` between the two radii, as
// fractions of half the picture, clear elsewhere.
std::vector<uint8_t> RingPicture(uint32_t size, float inner, float outer, uint32_t colour) {
  std::vector<uint8_t> pixels(size_t{size} * size * 4, 0);
  const float half = float(size) / 2.0f;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
      const float r2 = dx * dx + dy * dy;
      if (r2 < inner * inner || r2 > outer * outer) continue;
      uint8_t* p = &pixels[(size_t{y} * size + x) * 4];
      for (int k = 0; k < 4; ++k) p[k] = uint8_t(colour >> (24 - 8 * k));
    }
  return pixels;
}

// A soft round glow: `colour` whose alpha falls from the centre to clear at
// the edge.
std::vector<uint8_t> GlowPicture(uint32_t size, uint32_t colour) {
  std::vector<uint8_t> pixels(size_t{size} * size * 4, 0);
  const float half = float(size) / 2.0f;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
      const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
      uint8_t* p = &pixels[(size_t{y} * size + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(colour >> (24 - 8 * k));
      p[3] = uint8_t(float(colour & 0xFF) * fall);
    }
  return pixels;
}

// A glow for additive drawing, where alpha plays no part: the colour itself
// falls to black at the edge, as the alpha does.
std::vector<uint8_t> LightGlowPicture(uint32_t size, uint32_t colour) {
  std::vector<uint8_t> pixels = GlowPicture(size, colour);
  for (size_t p = 0; p < pixels.size(); p += 4)
    for (int k = 0; k < 3; ++k) pixels[p + k] = uint8_t(pixels[p + k] * pixels[p + 3] / 255);
  return pixels;
}

// An arrow pointing up: a triangle of `colour` on clear.
std::vector<uint8_t> ArrowPicture(uint32_t size, uint32_t colour) {
  std::vector<uint8_t> pixels(size_t{size} * size * 4, 0);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float across = std::abs(float(x) + 0.5f - float(size) / 2.0f);
      if (across > (float(y) + 0.5f) / 2.0f) continue;
      uint8_t* p = &pixels[(size_t{y} * size + x) * 4];
      for (int k = 0; k < 4; ++k) p[k] = uint8_t(colour >> (24 - 8 * k));
    }
  return pixels;
}
}  // namespace

bool WriteDemoTextureDictionaries(const std::string& root) {
  struct File {
    const char* name;
    std::vector<DictionaryTextureSpec> textures;
  };
  File files[] = {
      // The demo's own letters in both Latin slots.
      {"TXD/FONTS.NFT",
       {{"font3", kDemoFontAtlasWidth, kDemoFontAtlasHeight, false, 0, 0, DemoFontAtlasPixels()},
        {"font3m", 256, 512, true},
        {"font5", kDemoFontAtlasWidth, kDemoFontAtlasHeight, false, 0, 0, DemoFontAtlasPixels()},
        {"font5m", 256, 512, true}}},
      // The handwriting style the lessons load, on the same letters.
      {"TXD/hand2.NFT",
       {{"hand2", kDemoFontAtlasWidth, kDemoFontAtlasHeight, false, 0, 0, DemoFontAtlasPixels()},
        {"HAND2M", 256, 512, true}}},
      // The score style the biology lesson loads, on the same letters.
      {"TXD/score1.NFT",
       {{"score1", kDemoFontAtlasWidth, kDemoFontAtlasHeight, false, 0, 0, DemoFontAtlasPixels()},
        {"SCORE1M", 256, 512, true}}},
      // A few HUD symbols, pad buttons and key legends.
      {"TXD/HUDElems.NFT",
       {{"CantMove", 32, 32, true},
        {"HUD_buttonCross", 16, 16, true},
        {"Button_arrowL", 16, 16, true},
        {"Button_Space", 32, 16, true},
        {"Button_Run", 16, 16, true},
        // The radar's ring, north marker, player arrow and the two icons
        // the demo's blips take.
        {"HUD_circleoutline", 64, 64, false, 0, 0, RingPicture(64, 0.88f, 1.0f, 0xFFFFFFFF)},
        {"radar_north", 16, 16, false, 0, 0, DemoTextPicture("N", 16, 16, 0xFFFFFFFF, 0)},
        {"radar_centre", 16, 16, false, 0, 0, ArrowPicture(16, 0xFFFFFFFF)},
        {"MI_mission", 16, 16, false, 0, 0, RingPicture(16, 0.0f, 1.0f, 0xD7B403FF)},
        {"MI_save", 16, 16, false, 0, 0, RingPicture(16, 0.0f, 1.0f, 0xA88460FF)},
        // The weapon wheel's slot backing and the empty hands' picture.
        {"HUDIconBG", 32, 32, false, 0, 0, RingPicture(32, 0.0f, 0.8f, 0x303030C0)},
        {"HUDIcon_fist", 32, 32, false, 0, 0, RingPicture(32, 0.0f, 0.45f, 0xE8C8A0FF)}}},
      // The map views' frame quarters (and their winter look) and the
      // legend's window and check mark.
      {"TXD/RdrItems.NFT",
       {{"HUD_winleft", 16, 16, false, 0x404040C0},
        {"HUD_winmid", 16, 16, false, 0x404040C0},
        {"HUD_winright", 16, 16, false, 0x404040C0},
        {"HUD_checkmark", 16, 16, false, 0, 0, RingPicture(16, 0.0f, 0.6f, 0xFFFFFFFF)},
        {"minimap01", 32, 32, false, 0xC8B890FF},
        {"minimap02", 32, 32, false, 0xC8B890FF},
        {"minimap03", 32, 32, false, 0xC8B890FF},
        {"minimap04", 32, 32, false, 0xC8B890FF},
        {"minimap_win01", 32, 32, false, 0xE0E8F0FF},
        {"minimap_win02", 32, 32, false, 0xE0E8F0FF},
        {"minimap_win03", 32, 32, false, 0xE0E8F0FF},
        {"minimap_win04", 32, 32, false, 0xE0E8F0FF}}},
      // The front end's colour ramps, title set and in-game set.
      {"TXD/colramp.TXD",
       {{"FE_colramps", 16, 16}, {"FE_genramps", 16, 16}, {"FE_startramps", 16, 16}}},
      // The title set: the logo's word in the demo's letters, and the four
      // plain background quarters the menus' text reads over.
      {"TXD/fe1.TXD",
       {{"Zelko_Logo", 64, 32, false, 0, 0,
         DemoTextPicture("ZELKO", 64, 32, 0xF0C030FF, 0x00000000)},
        {"Background01", 32, 32, false, 0x1B2A4AFF},
        {"Background02", 32, 32, false, 0x22305AFF},
        {"Background03", 32, 32, false, 0x172238FF},
        {"Background04", 32, 32, false, 0x1E2C50FF}}},
      // The in-game set: the album's frame and film, the inventory's
      // bracket and the leaders' dot.
      {"TXD/fe2.TXD",
       {{"HUD_checkmark", 16, 16, true},
        {"FE_photoframe", 64, 64, false, 0, 0, FramePicture(64, 64, 4, 0xE8E0C8FF)},
        {"FE_film", 64, 16, false, 0x202020FF, 0x505050FF},
        {"FE_bracket", 8, 32, false, 0, 0, FramePicture(8, 32, 2, 0xFFFFFFFF)},
        {"Period", 8, 8, false, 0xFFFFFF80},
        {"Background01", 32, 32, false, 0x1B2A4AFF},
        {"Background02", 32, 32, false, 0x22305AFF},
        {"Background03", 32, 32, false, 0x172238FF},
        {"Background04", 32, 32, false, 0x1E2C50FF}}},
      // The monitor's frame over the screen.
      {"TXD/HudMontr.nft", {{"monitor", 64, 48, false, 0, 0, FramePicture(64, 48, 4, 0x303030FF)}}},
      // The shared particle set: the coronas' glows and streak, the skid
      // mark, the ground shadows and the moon's mask, all soft white shapes
      // the draws tint (the glows drawn additively dark at their edges too).
      {"TXD/PARTICLE.NFT",
       {{"smoke", 16, 16},
        {"spark", 8, 8},
        {"dust", 16, 16},
        {"coronastar", 32, 32, false, 0, 0, LightGlowPicture(32, 0xFFFFFFFF)},
        {"corona", 32, 32, false, 0, 0, LightGlowPicture(32, 0xFFFFFFFF)},
        {"coronamoon", 32, 32, false, 0, 0, RingPicture(32, 0.0f, 1.0f, 0xFFFFFFFF)},
        {"coronaheadlightline", 32, 8, false, 0xFFFFFF80},
        {"coronahex", 32, 32, false, 0, 0, RingPicture(32, 0.0f, 0.9f, 0xFFFFFF60)},
        {"coronacircle", 32, 32, false, 0, 0, RingPicture(32, 0.0f, 1.0f, 0xFFFFFF80)},
        {"coronaringa", 32, 32, false, 0, 0, RingPicture(32, 0.8f, 1.0f, 0xFFFFFFFF)},
        {"streek", 32, 8, false, 0xFFFFFF60},
        {"particleskid", 16, 16, false, 0x202020C0},
        {"shad_car", 32, 32, false, 0, 0, GlowPicture(32, 0x000000FF)},
        {"shad_ped", 16, 16, false, 0, 0, GlowPicture(16, 0x000000FF)},
        {"shad_bike", 32, 32, false, 0, 0, GlowPicture(32, 0x000000FF)},
        {"shad_exp", 32, 32, false, 0, 0, GlowPicture(32, 0x000000FF)},
        {"headlight", 32, 32, false, 0, 0, GlowPicture(32, 0xFFFFFFFF)},
        {"lamp_shad_64", 64, 64, false, 0, 0, GlowPicture(64, 0x000000FF)},
        {"MoonMask", 32, 32, false, 0, 0, RingPicture(32, 0.0f, 1.0f, 0xFFFFFFFF)},
        // The older particle system's kinds and the point light.
        {"rainsmall", 4, 16, false, 0xC0C8FF80},
        {"smokeII_3", 16, 16, false, 0, 0, GlowPicture(16, 0xFFFFFFFF)},
        {"collisionsmoke", 16, 16, false, 0, 0, GlowPicture(16, 0xE0E0E0FF)},
        {"cardebris_01", 8, 8, false, 0x808080FF},
        {"cardebris_02", 8, 8, false, 0x606060FF},
        {"cardebris_03", 8, 8, false, 0xA0A0A0FF},
        {"cardebris_04", 8, 8, false, 0x404040FF},
        {"rubber1", 16, 16, false, 0, 0, GlowPicture(16, 0x303030FF)},
        {"rubber2", 16, 16, false, 0, 0, GlowPicture(16, 0x383838FF)},
        {"rubber3", 16, 16, false, 0, 0, GlowPicture(16, 0x404040FF)},
        {"rubber4", 16, 16, false, 0, 0, GlowPicture(16, 0x484848FF)},
        {"rubber5", 16, 16, false, 0, 0, GlowPicture(16, 0x505050FF)},
        {"pointlight", 32, 32, false, 0, 0, LightGlowPicture(32, 0xFFFFFFFF)}}},
      {"TXD/liNA.NFT", {{"loadicon", 32, 32}}},
      // The effects' own textures: the particles, the trails and the hint glow.
      {"TXD/Effects.NFT",
       {{"smoke", 16, 16, false, 0xB4B4BCFF},
        {"dust", 16, 16, false, 0x9C8460FF},
        {"spark", 8, 8, false, 0x60F0FFFF},
        {"ember", 8, 8, false, 0xFF9030FF},
        {"blur", 16, 4, false, 0xFFFFFFFF},
        {"C_Info", 16, 16, false, 0x40C0FFFF},
        // The world markers' ground icons: soft rings the marker colours tint.
        {"C_Clothes", 16, 16, false, 0, 0, RingPicture(16, 0.5f, 1.0f, 0xFFFFFFFF)},
        {"C_Hair", 16, 16, false, 0, 0, RingPicture(16, 0.5f, 1.0f, 0xFFFFFFFF)},
        {"C_Common", 32, 32, false, 0, 0, RingPicture(32, 0.6f, 1.0f, 0xFFFFFFFF)},
        {"C_Punish", 16, 16, false, 0, 0, RingPicture(16, 0.5f, 1.0f, 0xFFFFFFFF)},
        {"C_Snow", 16, 16, false, 0, 0, RingPicture(16, 0.5f, 1.0f, 0xFFFFFFFF)},
        {"C_Spray", 16, 16, false, 0, 0, RingPicture(16, 0.5f, 1.0f, 0xFFFFFFFF)},
        {"C_Lawn", 16, 16, false, 0, 0, RingPicture(16, 0.5f, 1.0f, 0xFFFFFFFF)},
        {"HandLogo", 16, 16, false, 0, 0, RingPicture(16, 0.0f, 1.0f, 0xFFFFFFFF)},
        {"Locker_Locked", 16, 16, false, 0, 0, RingPicture(16, 0.0f, 1.0f, 0xFF4040FF)},
        {"Locker_Unlocked", 16, 16, false, 0, 0, RingPicture(16, 0.0f, 1.0f, 0x40FF40FF)},
        {"C_Square", 16, 16, false, 0xFFFFFFC0},
        {"C_Sleep", 16, 16, false, 0, 0, RingPicture(16, 0.5f, 1.0f, 0xFFFFFFFF)},
        {"ActivePed", 16, 16, false, 0, 0, RingPicture(16, 0.7f, 1.0f, 0xFFFFFFFF)}}},
      {"TXD/lsw/wloadscn.nft", {{"wloadscn", 640, 360, true}}},
      // The 4:3 set, for the default display of 800 x 600.
      {"TXD/ls/loadscam.nft", {{"loadscam", 640, 480, true}}},
      {"TXD/ls/fade.nft",
       {{"fade01", 64, 48, true},
        {"fade02", 64, 48, true},
        {"fade03", 64, 48, true},
        {"fade04", 64, 48, true},
        {"fade05", 64, 48, true}}},
      {"TXD/lsw/fade.nft",
       {{"wfade01", 64, 32, true},
        {"wfade02", 64, 32, true},
        {"wfade03", 64, 32, true},
        {"wfade04", 64, 32, true},
        {"wfade05", 64, 32, true}}},
  };
  // The grades screen's icons sit with the HUD's symbols.
  for (File& f : files)
    if (std::string(f.name) == "TXD/HUDElems.NFT")
      for (DictionaryTextureSpec& icon : DemoGradeIcons()) f.textures.push_back(std::move(icon));
  for (const File& f : files) {
    const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(f.textures);
    const std::string path = root + "/" + f.name;
    plat::EnsureFolder(path.substr(0, path.find_last_of('/')));
    if (bytes.empty() || !plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
      plat::Log("demo data: texture dictionary '%s' could not be written", f.name);
      return false;
    }
  }
  return true;
}
