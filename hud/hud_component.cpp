/*
 * Holds the state HUD elements share, turns record positions into screen positions and builds the
 * element of a given kind. An element reads its record through the hudrec helpers and has to set
 * its anchors before it converts a position, since both converters use them. Draw then checks
 * visibility, the lock, the flash and the draw mode before it hands over to the derived Render.
 */
#include "hud/hud_component.h"

#include <cstring>

#include "app/core/enum_names.h"
#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "hud/hud_button_history.h"
#include "hud/hud_clock_warnings.h"
#include "hud/hud_detention.h"
#include "hud/hud_entity_health.h"
#include "hud/hud_diary.h"
#include "hud/hud_generic_counter.h"
#include "hud/hud_generic_text.h"
#include "hud/hud_health_meter.h"
#include "hud/hud_inventory.h"
#include "hud/hud_mission_timer.h"
#include "hud/hud_money.h"
#include "hud/hud_dodgeball.h"
#include "hud/hud_shop_screens.h"
#include "hud/hud_signs.h"
#include "hud/hud_social.h"
#include "hud/hud_tagging_meter.h"
#include "hud/hud_weapons.h"
#include "hud/hud_time_cycle.h"
#include "hud/hud_tutorial.h"
#include "hud/hud_photo.h"
#include "hud/hud_racing.h"
#include "hud/hud_radar.h"
#include "hud/hud_secondary_bar.h"
#include "hud/hud_small_components.h"
#include "hud/hud_script_text.h"
#include "hud/hud_tasks.h"
#include "hud/hud_text.h"
#include "platform/log.h"
#include "services/story_service.h"

namespace {
TypeIdSlot g_typeId;

const char* const kJustifyNames[4] = {"Left", "Right", "Center", "Full"};
// The far edges are the last pixel of the 640 x 480 screen, not its size.
const float kOriginH[3] = {0.0f, 320.0f, 639.0f};
const float kOriginV[3] = {0.0f, 240.0f, 479.0f};
constexpr float kOffScreen = 1000000.0f;
constexpr uint32_t kFlashPhaseMs = 250;

int IndexOf(const char* const* names, int count, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

float HFactor() { return CPreferences::s_scale2D[kScale2DX]; }
float VFactor() { return CPreferences::s_scale2D[kScale2DY]; }

// Puts the font's text scale back on every way out of a draw.
class ScopedJapaneseScale {
 public:
  ScopedJapaneseScale() : kept_(CTextFont::GetGlobalScale()) {
    // Decided once, so the destructor undoes exactly what was set even if the language changes in
    // between.
    active_ = CPreferences::s_record.textLanguage == kLanguageJapanese;
    if (active_) CTextFont::SetGlobalScale(0.9f);
  }
  ~ScopedJapaneseScale() {
    if (active_) CTextFont::SetGlobalScale(kept_);
  }
  ScopedJapaneseScale(const ScopedJapaneseScale&) = delete;
  ScopedJapaneseScale& operator=(const ScopedJapaneseScale&) = delete;

 private:
  float kept_;
  bool active_ = false;
};
}  // namespace

// flashStart has to come from this same clock, or the difference Draw takes means nothing.
uint32_t HUDFlashClockMs() {
  if (svc::Story().TutorialPauseHolds()) return static_cast<uint32_t>(CFrameTimer::GetRealTimeMs());
  return CFrameTimer::m_gameTimeMs;
}

TypeId HUDComponent::GetTypeId() { return g_typeId.Get(); }
bool HUDComponent::IsA(TypeId type) const { return type == GetTypeId(); }

// Open and Close run only on a real change, so showing a visible element again just puts the draw
// mode back to 1. The flag is set before the hook, which therefore sees the new state.
void HUDComponent::SetVisible(bool show) {
  const bool was = visible;
  visible = show;
  if (show && !was) Open();
  if (!show && was) Close();
  drawMode = 1;
  if (!show) flashing = false;
}

// Bypasses SetVisible, so Open does not run; a later SetVisible(true) will not run it either, as
// the flag is already set.
void HUDComponent::ShowWithValue(int mode) {
  drawMode = mode;
  visible = true;
}

void HUDComponent::Reset() {
  SetVisible(false);
  drawMode = 1;
  flashing = false;
  locked = false;
  flashStart = 0;
}

void HUDComponent::Draw() {
  ScopedJapaneseScale scale;
  if (!IsVisible() || locked) return;
  if (flashing) {
    // Quarter-second phases 0 and 2 are hidden, 1 and 3 drawn: at 600 ms the phase is 2 and
    // nothing shows. From 1000 ms the flash ends and that same frame draws. The unsigned
    // subtraction survives a wrap of the clock.
    const uint32_t phase = (HUDFlashClockMs() - flashStart) / kFlashPhaseMs;
    if (phase > 3)
      flashing = false;
    else if ((phase & 1) == 0)
      return;
  }
  // Modes 0 and 2 draw nothing and set the mode back to 1, so Render takes over on the next draw.
  // Other values draw nothing until the mode is changed.
  switch (drawMode) {
    case 0:
      RenderModeZero();
      break;
    case 1:
      Render();
      break;
    case 2:
      RenderModeTwo();
      break;
    default:
      break;
  }
}

void HUDComponent::SetAnchors(const char* horizontalName, const char* verticalName) {
  anchorH = EnumIndexOfName(EnumTable::kHorizontalAlignment, horizontalName);
  anchorV = EnumIndexOfName(EnumTable::kVerticalAlignment, verticalName);
}

int HUDComponent::GetJustificationIndex(const char* name) {
  return IndexOf(kJustifyNames, 4, name);
}

void HUDComponent::ApplyTextJustify(int width) const {
  TextState& s = CTextFont::State();
  if (anchorH == kHudAnchorCentreH) {
    CTextFont::SetJustify(2);
    // A width of zero or less leaves the font's current limit alone.
    if (width > 0) s.centreWidth = static_cast<float>(width);
  } else if (anchorH == kHudAnchorRight) {
    CTextFont::SetJustify(1);
    if (width > 0) s.wrapRightX = static_cast<float>(width);
  } else {
    CTextFont::SetJustify(0);
    if (width > 0) s.wrapLeftX = static_cast<float>(width);
  }
}

HUDPoint HUDComponent::ConvertPoint(float x, float y) const {
  HUDPoint p;
  // An anchor out of range counts as origin 0 here, while ConvertRect sends it off screen.
  // Centred, x = -40 with a factor of 1.5 gives 320 - 60 = 260.
  const float ox = anchorH >= 0 && anchorH < 3 ? kOriginH[anchorH] : 0.0f;
  const float oy = anchorV >= 0 && anchorV < 3 ? kOriginV[anchorV] : 0.0f;
  p.x = ox + x * HFactor();
  p.y = oy + y * VFactor();
  return p;
}

HUDRect HUDComponent::ConvertRect(float x, float y, float width, float height) const {
  HUDRect r;
  r.width = width * HFactor();
  r.height = height * VFactor();
  // Only x is wanted from the point. Anchored right, x = -10 and width 100 at factor 1 give 639 -
  // 10 - 100 = 529.
  const HUDPoint p = ConvertPoint(x, 0.0f);
  switch (anchorH) {
    case kHudAnchorLeft:
      r.left = p.x;
      break;
    case kHudAnchorCentreH:
      r.left = p.x - r.width / 2.0f;
      break;
    case kHudAnchorRight:
      r.left = p.x - r.width;
      break;
    default:
      r.left = kOffScreen;
      break;
  }
  // The vertical position of a rectangle is not scaled.
  switch (anchorV) {
    case kHudAnchorTop:
      r.top = kOriginV[0] + y;
      break;
    case kHudAnchorCentreV:
      r.top = kOriginV[1] + y - r.height / 2.0f;
      break;
    case kHudAnchorBottom:
      r.top = kOriginV[2] + y - r.height;
      break;
    default:
      r.top = -kOffScreen;
      break;
  }
  return r;
}

// The caller owns the new object; an unknown kind gives null.
HUDComponent* CreateHUDComponent(int kind) {
  switch (kind) {
#define HUD_CREATE(k, name, cls) \
  case k:                        \
    return new cls();
    HUD_COMPONENT_KINDS(HUD_CREATE)
#undef HUD_CREATE
    default:
      return nullptr;
  }
}

const char* GetHUDComponentKindName(int kind) {
  // Names are placed in list order and the kind number is ignored, so the list must run in kind
  // order from 0 for the index to fit.
  static const char* const kNames[kHudKindCount] = {
#define HUD_NAME(k, name, cls) name,
      HUD_COMPONENT_KINDS(HUD_NAME)
#undef HUD_NAME
  };
  if (kind < 0 || kind >= kHudKindCount) return "INVALID";
  return kNames[kind];
}

namespace hudrec {
int16_t I16(const uint8_t* record, uint32_t offset) {
  // Low byte first: bytes F6 FF make FFF6, which the cast turns into -10.
  return static_cast<int16_t>(record[offset] | (record[offset + 1] << 8));
}
CColourRGBA Colour(const uint8_t* record, uint32_t offset) {
  return CColourRGBA{record[offset], record[offset + 1], record[offset + 2], record[offset + 3]};
}
void Name8(const uint8_t* record, uint32_t offset, char out[9]) {
  std::memcpy(out, record + offset, 8);
  out[8] = 0;
}
// Returns the archive's own pointer, not a copy. Callers stop on null, which keeps their defaults.
const uint8_t* Record(const HtbArchive& archive, uint32_t size, const char* what) {
  if (!archive.GetRecord() || archive.GetRecordSize() < size) {
    plat::Log("HUD table: the %s record runs past the end of the file; left at its defaults", what);
    return nullptr;
  }
  return archive.GetRecord();
}
}  // namespace hudrec
