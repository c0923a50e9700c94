/*
 * Makes the demo UI skin in memory and writes it out. BuildDemoUI drives the rest: DemoSkinTexels
 * paints the texture, DemoBorderFile describes the same pictures as rectangles, WriteBorderFile
 * turns that description into text, and DemoCursorTexels paints the pointers. The texture and the
 * rectangles are worked out in separate loops that agree only because both use kSkinSize, kCell
 * and kFrame with the same index-to-cell formula, so a layout change has to reach both.
 */
#include "tools/lib/ui_border_writer.h"

#include <cstdio>

#include "engine/app/ui/ni_ui_skin.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/image_file_writer.h"
#include "tools/lib/nff_font_writer.h"

std::string WriteBorderFile(const BorderFileSpec& spec) {
  std::string out = "# UI skin border file\n[FILES]\n";
  char line[256];
  // The key comes from the slot number, so leaving out an empty font does not shift the keys of
  // the others.
  for (uint32_t i = 0; i < 3; ++i)
    if (!spec.fonts[i].empty())
      out += std::string(NiUISkin::GetFontFileKey(i)) + " " + spec.fonts[i] + "\n";
  out += "[IMAGERECTS]\n";
  for (const BorderRectSpec& r : spec.rects) {
    std::snprintf(line, sizeof line, "%s %u, %u, %u, %u", r.name.c_str(), r.x, r.y, r.width,
                  r.height);
    out += line;
    // The inner rectangle carries on the same text line, so a picture has four numbers or eight;
    // the line end waits until after it.
    if (r.hasInner) {
      std::snprintf(line, sizeof line, ", %u, %u, %u, %u", r.innerX, r.innerY, r.innerWidth,
                    r.innerHeight);
      out += line;
    }
    out += "\n";
  }
  out += "[COLORS]\n";
  for (const BorderColorSpec& c : spec.colors) {
    std::snprintf(line, sizeof line, "%s %.4f, %.4f, %.4f, %.4f\n", c.name.c_str(), double(c.r),
                  double(c.g), double(c.b), double(c.a));
    out += line;
  }
  return out;
}

namespace {
constexpr uint32_t kSkinSize = 256;
constexpr uint32_t kCell = 32;
constexpr uint32_t kFrame = 8;
}  // namespace

BorderFileSpec DemoBorderFile() {
  BorderFileSpec spec;
  spec.fonts[0] = "UIFontLow.nff";
  spec.fonts[1] = "UIFontMed.nff";
  spec.fonts[2] = "UIFontHigh.nff";
  for (uint32_t i = 0; i < NiUISkin::NUM_PICTURES; ++i) {
    BorderRectSpec r;
    r.name = NiUISkin::GetPictureName(i);
    // Cells fill left to right, 256 / 32 = 8 to a row: picture 10 is column 2, row 1, so x = 64
    // and y = 32.
    r.x = (i % (kSkinSize / kCell)) * kCell;
    r.y = (i / (kSkinSize / kCell)) * kCell;
    r.width = r.height = kCell;
    r.hasInner = true;
    // Inner rectangles are in whole-texture texels, not relative to the cell: picture 10 gets 72,
    // 40 and a size of 16 x 16.
    r.innerX = r.x + kFrame;
    r.innerY = r.y + kFrame;
    r.innerWidth = r.innerHeight = kCell - 2 * kFrame;
    spec.rects.push_back(r);
  }
  for (uint32_t i = 0; i < NiUISkin::NUM_TEXT_COLORS; ++i)
    spec.colors.push_back({NiUISkin::GetColorName(i), 1.0f, 1.0f - 0.1f * float(i), 0.9f, 1.0f});
  return spec;
}

std::vector<uint8_t> DemoSkinTexels(uint32_t* width, uint32_t* height) {
  *width = *height = kSkinSize;
  // The zero fill is what leaves cells without a picture fully transparent.
  std::vector<uint8_t> bgra(size_t(kSkinSize) * kSkinSize * 4, 0);
  for (uint32_t i = 0; i < NiUISkin::NUM_PICTURES; ++i) {
    const uint32_t x0 = (i % (kSkinSize / kCell)) * kCell, y0 = (i / (kSkinSize / kCell)) * kCell;
    for (uint32_t y = y0; y < y0 + kCell; ++y)
      for (uint32_t x = x0; x < x0 + kCell; ++x) {
        uint8_t* p = &bgra[(size_t(y) * kSkinSize + x) * 4];
        // Half-open on both axes: texels 8 to 23 of the cell are centre, matching the inner
        // rectangle in DemoBorderFile.
        const bool centre = x >= x0 + kFrame && x < x0 + kCell - kFrame && y >= y0 + kFrame &&
                            y < y0 + kCell - kFrame;
        if (centre) {
          p[0] = p[1] = p[2] = 0x30;
        } else {
          p[0] = 0x00;  // saturated orange
          p[1] = 0x80;
          p[2] = 0xFF;
        }
        p[3] = 0xFF;
      }
  }
  return bgra;
}

std::vector<uint8_t> DemoCursorTexels(const uint32_t hotSpots[16][2]) {
  constexpr int kWidth = 256, kHeight = 64, kCell = 32;
  std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4, 0);
  // Inside the pointer: below the tip, and no wider than half the depth.
  auto inside = [](int dx, int dy) { return dy >= 0 && dy < 16 && dx >= 0 && 2 * dx <= dy; };
  for (int cell = 0; cell < 16; ++cell) {
    const int cx = (cell % 8) * kCell, cy = (cell / 8) * kCell;
    // Hot spots count from their own cell's top left corner, not the atlas's.
    const int hx = int(hotSpots[cell][0]), hy = int(hotSpots[cell][1]);
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        const int dx = x - hx, dy = y - hy;
        bool edge = false;
        if (!inside(dx, dy)) {
          // A pixel outside the pointer is outline when one of its eight neighbours is inside.
          // Only this cell's pixels are visited, so the outline is cut at the cell border instead
          // of spilling into the next pointer: with a tip at y = 16 the pointer's last row is 31
          // and no outline fits below it.
          for (int oy = -1; oy <= 1 && !edge; ++oy)
            for (int ox = -1; ox <= 1 && !edge; ++ox) edge = inside(dx + ox, dy + oy);
          if (!edge) continue;
        }
        uint8_t* p = &bgra[(size_t(cy + y) * kWidth + size_t(cx + x)) * 4];
        const uint8_t shade = edge ? 0x00 : 0xFF;
        p[0] = p[1] = p[2] = shade;
        p[3] = 0xFF;
      }
  }
  return bgra;
}

bool BuildDemoUI(const std::string& root) {
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = DemoSkinTexels(&width, &height);
  // Direct3D's number for this format; in memory its bytes run B, G, R, A, the order
  // DemoSkinTexels fills.
  constexpr uint32_t kA8R8G8B8 = 21;
  const std::vector<uint8_t> dds = image_file::WriteDDS(kA8R8G8B8, width, height, 1, false, texels);
  const std::string border = WriteBorderFile(DemoBorderFile());
  if (!plat::WriteFileAtomic(root + "/UISkinFull.dds", dds.data(), dds.size()) ||
      !plat::WriteFileAtomic(root + "/UISkinFull.bdr", border.data(), border.size())) {
    plat::Log("demo data: cannot write the UI skin under '%s'", root.c_str());
    return false;
  }
  // One x, y pair per cell in row order: entry 11 is column 3 of the second row, so its tip lands
  // at 96 + 5, 32 + 3 in the atlas.
  static constexpr uint32_t kHotSpots[16][2] = {
      {15, 16}, {15, 15}, {15, 15}, {16, 15}, {15, 15}, {11, 5}, {15, 15}, {15, 15},
      {15, 15}, {13, 14}, {15, 15}, {5, 3},   {8, 6},   {10, 6}, {15, 15}, {4, 2}};
  const std::vector<uint8_t> atlas =
      image_file::WriteTGA(256, 64, 32, DemoCursorTexels(kHotSpots), false, true);
  if (!plat::WriteFileAtomic(root + "/SystemCursors.tga", atlas.data(), atlas.size())) {
    plat::Log("demo data: cannot write the cursor atlas under '%s'", root.c_str());
    return false;
  }
  // These names must stay the same as those in DemoBorderFile, or the border file would point at
  // fonts that are not written here.
  const struct {
    const char* file;
    uint16_t cell;
  } fonts[] = {{"UIFontLow.nff", 12}, {"UIFontMed.nff", 16}, {"UIFontHigh.nff", 24}};
  for (const auto& f : fonts) {
    const std::vector<uint8_t> bytes = EncodeNffFont(GridNffFont(f.file, f.cell));
    if (!plat::WriteFileAtomic(root + "/" + f.file, bytes.data(), bytes.size())) {
      plat::Log("demo data: cannot write the font '%s'", f.file);
      return false;
    }
  }
  return true;
}
