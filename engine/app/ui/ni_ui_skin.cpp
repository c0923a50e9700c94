/*
 * Loads a skin texture and the text beside it that places each picture, then answers queries for
 * rectangles, font files and colours. Load makes the texture, asks the renderer for the size of a
 * pixel and passes the text to ParseBorderText, which cuts it into lines. ParseLine reads each
 * line by the section that the last header left in m_iSection. Rectangles are stored as fractions
 * of the texture, and InSpace converts them at each query. A bad line ends the parse, and values
 * stored before it stay.
 */
#include "engine/app/ui/ni_ui_skin.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ni_file.h"
#include "engine/core/ni_renderer.h"
#include "platform/log.h"

namespace {
// Indexed by Picture, so the order must match that enum. The order also decides matching:
// ParseLine takes the first name a line begins with, so a longer name must precede its own prefix,
// as KEYBOARD_BUTTON_WIDE does KEYBOARD_BUTTON.
const char* const kPictureNames[NiUISkin::NUM_PICTURES] = {"GAMEPAD_BUTTON_RRIGHT",
                                                           "GAMEPAD_BUTTON_RLEFT",
                                                           "GAMEPAD_BUTTON_RUP",
                                                           "GAMEPAD_BUTTON_RDOWN",
                                                           "GAMEPAD_BUTTON_R2",
                                                           "GAMEPAD_BUTTON_L2",
                                                           "GAMEPAD_BUTTON_R1",
                                                           "GAMEPAD_BUTTON_L1",
                                                           "GAMEPAD_BUTTON_SELECT",
                                                           "GAMEPAD_BUTTON_START",
                                                           "GAMEPAD_CONTROL_STICK_HORIZONTAL",
                                                           "GAMEPAD_CONTROL_STICK_VERTICAL",
                                                           "GAMEPAD_CONTROL_STICK_OMNI",
                                                           "GAMEPAD_CONTROL_STICK",
                                                           "GAMEPAD_DPAD_HORIZONTAL",
                                                           "GAMEPAD_DPAD_VERTICAL",
                                                           "GAMEPAD_DPAD_OMNI",
                                                           "GAMEPAD_DPAD",
                                                           "MOUSE_BUTTON_LEFT",
                                                           "MOUSE_BUTTON_RIGHT",
                                                           "MOUSE_BUTTON_SCROLL",
                                                           "MOUSE_MOVE",
                                                           "MOUSE_NULL",
                                                           "KEYBOARD_BUTTON_WIDE",
                                                           "KEYBOARD_BUTTON",
                                                           "UI_LABEL",
                                                           "UI_BUTTON_DEFAULT",
                                                           "UI_BUTTON_DOWN",
                                                           "UI_BUTTON_HIGH",
                                                           "UI_CHECK_BOX_DEFAULT",
                                                           "UI_CHECK_BOX_HIGH",
                                                           "UI_CHECK_MARK",
                                                           "UI_SLIDER_TRACK_DEFAULT",
                                                           "UI_SLIDER_TRACK_HIGH",
                                                           "UI_SLIDER_MARK_DEFAULT",
                                                           "UI_SLIDER_MARK_HIGH",
                                                           "UI_GROUP",
                                                           "UI_MIN_DEFAULT",
                                                           "UI_MIN_DOWN",
                                                           "UI_MIN_HIGH",
                                                           "UI_MAX_DEFAULT",
                                                           "UI_MAX_DOWN",
                                                           "UI_MAX_HIGH"};
const char* const kColorNames[NiUISkin::NUM_TEXT_COLORS] = {
    "TEXT_ON_KEYBOARD_BUTTON", "TEXT_ON_UI_DEFAULT", "TEXT_ON_UI_DOWN", "TEXT_ON_UI_HIGH",
    "TEXT_ON_GAMEPAD_CONTROL_STICK"};
const char* const kFontKeys[NiUISkin::NUM_FONT_FILES] = {
    "TEXT_FOR_LOW_RESOLUTION", "TEXT_FOR_MED_RESOLUTION", "TEXT_FOR_HIGH_RESOLUTION"};
// The index of a match is stored as m_iSection and switched on as a Section, so both lists must
// keep the same order.
const char* const kSections[3] = {"FILES", "IMAGERECTS", "COLORS"};
enum Section { kFiles, kImageRects, kColors };

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Whether the text (of that length) begins with the key, without regard to case.
bool BeginsWith(const char* text, size_t length, const char* key) {
  const size_t n = std::strlen(key);
  if (length < n) return false;
  // Only the text is raised to upper case, so a key must be given in capitals to match.
  for (size_t i = 0; i < n; ++i)
    if (Upper(text[i]) != key[i]) return false;
  return true;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Up to `most` numbers made of the characters allowed, separated by blanks,
// tabs or commas; stops at the first thing that is not one.
size_t ReadNumbers(const char* p, const char* end, bool decimal, double* out, size_t most) {
  // Without `decimal` a point or a minus sign ends the reading: "12 7.5" gives 12 and 7, then
  // stops at the point. Callers judge the line by the count returned.
  size_t count = 0;
  while (count < most) {
    while (p < end && IsSeparator(*p)) ++p;
    const char* start = p;
    while (p < end && ((*p >= '0' && *p <= '9') || (decimal && *p == '.'))) ++p;
    // An empty run means the end or a foreign character. The limit of 32 characters keeps the
    // token and its closing zero inside the 40-byte buffer.
    if (p == start || (p - start) > 32) break;
    char token[40];
    std::memcpy(token, start, size_t(p - start));
    token[p - start] = 0;
    out[count++] = std::strtod(token, nullptr);
  }
  return count;
}
}  // namespace

NiUISkin::~NiUISkin() { m_spTexture = nullptr; }

const char* NiUISkin::GetPictureName(uint32_t index) {
  return index < NUM_PICTURES ? kPictureNames[index] : "";
}
const char* NiUISkin::GetColorName(uint32_t index) {
  return index < NUM_TEXT_COLORS ? kColorNames[index] : "";
}
const char* NiUISkin::GetFontFileKey(uint32_t index) {
  return index < NUM_FONT_FILES ? kFontKeys[index] : "";
}

// "ui/skin.tga" gives "ui/skin.bdr". A dot before the last slash belongs to a folder, so
// "ui.v2/skin" gives "ui.v2/skin.bdr". A null path gives just ".bdr".
std::string NiUISkin::BorderFileName(const char* path) {
  std::string name = path ? path : "";
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of("\\/");
  // A name without an extension gets one.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".bdr";
  return name.substr(0, dot) + ".bdr";
}

bool NiUISkin::Load(const char* path) {
  if (!path) return false;
  m_spTexture = nullptr;
  m_spTexture = NiSourceTexture::CreateFromFile(path);
  if (!m_spTexture) {
    plat::Log("ui skin: the texture '%s' could not be made", path);
    return false;
  }
  m_spTexture->LoadPixelDataFromFile();
  const uint32_t width = m_spTexture->GetWidth(), height = m_spTexture->GetHeight();
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer) {
    plat::Log("ui skin: no renderer to size '%s' by", path);
    return false;
  }
  // The normalized size of one pixel, kept for the kScreen queries in InSpace.
  renderer->ConvertPixelsToNormalized(1, 1, m_fPixelWidth, m_fPixelHeight);
  if (width == 0 || height == 0) {
    plat::Log("ui skin: the texture '%s' has no pixels", path);
    return false;
  }
  const std::string border = BorderFileName(path);
  std::unique_ptr<NiFile> file(NiFile::Open(border.c_str(), NiFile::READ_ONLY, 32768));
  // A file that is missing, not good or empty ends up as size 0, so one test covers all three.
  const uint32_t size = file && file->IsGood() ? file->GetFileSize() : 0;
  if (size == 0) {
    plat::Log("ui skin: the border file '%s' is missing or empty", border.c_str());
    return false;
  }
  std::vector<char> text(size);
  // Only the bytes really read are parsed, which may be fewer than the size asked for.
  const uint32_t got = file->Read(text.data(), size);
  std::string folder = path;
  const size_t slash = folder.find_last_of("\\/");
  // The slash stays on the folder so that a font's file name can be appended directly; a path
  // without a slash gives an empty folder.
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  if (!ParseBorderText(text.data(), got, width, height, folder)) {
    plat::Log("ui skin: the border file '%s' has a line this skin cannot read", border.c_str());
    return false;
  }
  return true;
}

bool NiUISkin::ParseBorderText(const char* text, size_t size, uint32_t width, uint32_t height,
                               const std::string& folder) {
  m_uiWidth = width;
  m_uiHeight = height;
  // Each parse starts outside any section. Rectangles, fonts and colours are not reset, so entries
  // the new text does not name keep their earlier values.
  m_iSection = -1;
  // Rectangles are divided by the width and height, so neither may be zero.
  if (!text || width == 0 || height == 0) return false;
  const char* end = text + size;
  const char* p = text;
  char line[kMaxLine + 1];
  while (p < end) {
    // One line without its end, carriage returns dropped, cut at kMaxLine.
    size_t length = 0;
    // At the limit the loop leaves p inside the line, and the rest is parsed as a line of its own:
    // 300 characters become 255 and then 45.
    while (p < end && *p != '\n' && length < kMaxLine) {
      if (*p != '\r') line[length++] = *p;
      ++p;
    }
    if (p < end && *p == '\n') ++p;
    line[length] = 0;
    if (!ParseLine(line, length, width, height, folder)) return false;
  }
  return true;
}

// Returns false only for a line that its section cannot read. Blank lines and lines starting with
// '#' pass in any section. Keys are compared from the first character, so an indented key does not
// match.
bool NiUISkin::ParseLine(const char* line, size_t length, uint32_t width, uint32_t height,
                         const std::string& folder) {
  if (length == 0 || line[0] == '#') return true;
  if (line[0] == '[' && line[length - 1] == ']' && length >= 2) {
    const char* inner = line + 1;
    const size_t n = length - 2;
    // The header's text is a section's name or the start of one.
    for (int s = 0; s < 3; ++s) {
      // "[IMAGE]" selects IMAGERECTS, since the section name is cut to the header's length before
      // comparing. "[]" matches the first section, FILES. A header that matches none falls through
      // and is read as an ordinary line.
      if (n <= std::strlen(kSections[s]) &&
          BeginsWith(inner, n, std::string(kSections[s], n).c_str())) {
        m_iSection = s;
        return true;
      }
    }
  }
  // Text ahead of the first header is skipped without an error.
  if (m_iSection < 0) return true;
  const char* end = line + length;
  switch (m_iSection) {
    case kFiles:
      for (uint32_t i = 0; i < NUM_FONT_FILES; ++i) {
        if (!BeginsWith(line, length, kFontKeys[i])) continue;
        // The rest of the line is the file name. Blanks and tabs are trimmed at both ends only, so
        // a name may contain spaces; a key with no name is an error.
        const char* a = line + std::strlen(kFontKeys[i]);
        const char* b = end;
        while (a < b && (*a == ' ' || *a == '\t')) ++a;
        while (b > a && (b[-1] == ' ' || b[-1] == '\t')) --b;
        if (a == b) return false;
        m_akFontFiles[i] = folder + std::string(a, size_t(b - a));
        return true;
      }
      return false;
    case kImageRects:
      for (uint32_t i = 0; i < NUM_PICTURES; ++i) {
        if (!BeginsWith(line, length, kPictureNames[i])) continue;
        double v[8];
        const size_t count = ReadNumbers(line + std::strlen(kPictureNames[i]), end, false, v, 8);
        // A picture needs x, y, width and height in whole texels. Only a full eight numbers add an
        // inner rectangle; with five to seven the extra ones are ignored.
        if (count < 4) return false;
        const float w = float(width), h = float(height);
        Rect outer;
        // On a 256 x 128 texture, "UI_LABEL 64 32 128 64" gives left 0.25, right 0.25 + 0.5 =
        // 0.75, top 0.25 and bottom 0.75.
        outer.left = float(v[0]) / w;
        outer.right = float(v[0]) / w + float(v[2]) / w;
        outer.top = float(v[1]) / h;
        outer.bottom = float(v[1]) / h + float(v[3]) / h;
        m_akOuter[i] = outer;
        if (count == 8) {
          Rect in;
          // The inner rectangle is measured from the texture's corner, like the outer one, not
          // from the picture's own corner.
          in.left = float(v[4]) / w;
          in.right = float(v[4]) / w + float(v[6]) / w;
          in.top = float(v[5]) / h;
          in.bottom = float(v[5]) / h + float(v[7]) / h;
          m_akInner[i] = in;
        } else {
          // Equal rectangles make every width from GetBorderSizes zero.
          m_akInner[i] = outer;
        }
        return true;
      }
      return false;
    case kColors:
      for (uint32_t i = 0; i < NUM_TEXT_COLORS; ++i) {
        if (!BeginsWith(line, length, kColorNames[i])) continue;
        double v[4];
        // All four components are required, and they are stored as written, without scaling or
        // clamping.
        if (ReadNumbers(line + std::strlen(kColorNames[i]), end, true, v, 4) < 4) return false;
        m_akColors[i] = Color{float(v[0]), float(v[1]), float(v[2]), float(v[3])};
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Any space other than kTexels and kScreen gets the stored fractions back unchanged.
NiUISkin::Rect NiUISkin::InSpace(const Rect& r, uint32_t space) const {
  if (space != kTexels && space != kScreen) return r;
  const float w = float(m_uiWidth), h = float(m_uiHeight);
  // Fractions become texels first, and kScreen then counts one texel as one screen pixel. With a
  // width of 256, 0.25 to 0.75 is 64 to 192 texels; at a pixel width of 1/1024 that is 0.0625 to
  // 0.1875.
  Rect t{r.left * w, r.right * w, r.top * h, r.bottom * h};
  if (space == kTexels) return t;
  return Rect{t.left * m_fPixelWidth, t.right * m_fPixelWidth, t.top * m_fPixelHeight,
              t.bottom * m_fPixelHeight};
}

NiUISkin::Rect NiUISkin::GetOuterRect(uint32_t index, uint32_t space) const {
  // The zeros are spelled out because a default Rect spans 0 to 1, which would mean the whole
  // texture.
  if (index >= NUM_PICTURES) return Rect{0, 0, 0, 0};
  return InSpace(m_akOuter[index], space);
}

NiUISkin::Rect NiUISkin::GetInnerRect(uint32_t index, uint32_t space) const {
  if (index >= NUM_PICTURES) return Rect{0, 0, 0, 0};
  return InSpace(m_akInner[index], space);
}

NiUISkin::Rect NiUISkin::GetBorderSizes(uint32_t index, uint32_t space) const {
  if (index >= NUM_PICTURES) return Rect{0, 0, 0, 0};
  const Rect o = InSpace(m_akOuter[index], space), i = InSpace(m_akInner[index], space);
  // The Rect here carries four widths, not edges. An outer span of 64 to 192 texels with an inner
  // one of 72 to 184 gives left 8 and right 8.
  return Rect{std::fabs(i.left - o.left), std::fabs(o.right - i.right), std::fabs(i.top - o.top),
              std::fabs(o.bottom - i.bottom)};
}

const std::string& NiUISkin::GetFontFileName(uint32_t resolution) const {
  // Static because the function returns a reference, which must outlive the call when the index is
  // out of range.
  static const std::string kNone;
  return resolution < NUM_FONT_FILES ? m_akFontFiles[resolution] : kNone;
}

const NiUISkin::Color& NiUISkin::GetColor(uint32_t which) const {
  // A default Color has all four components at 1, so an index out of range yields opaque white.
  static const Color kWhite;
  return which < NUM_TEXT_COLORS ? m_akColors[which] : kWhite;
}
