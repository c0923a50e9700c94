/*
 * Loads two rectangles, values and colours from a HUD record and answers whether clock warnings
 * may show. The load sets the anchors first because the rectangle conversion reads them. Reset
 * touches only the shared state, so the loaded layout outlives it.
 */
#include "hud/hud_clock_warnings.h"

#include "gameplay/game_clock.h"
#include "services/story_service.h"

namespace {
constexpr float kOffScreen = 1000000.0f;
// The width is minus twice the offset, so the right edge lands at -1000000, left of the left edge,
// and the rectangle is empty.
HUDRect OffScreen() { return {kOffScreen, kOffScreen, -2.0f * kOffScreen, -2.0f * kOffScreen}; }
}  // namespace

HUDClockWarnings::HUDClockWarnings() : first(OffScreen()), second(OffScreen()) {
  HUDClockWarnings::Reset();
}

void HUDClockWarnings::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "clock warnings");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 28, h);
  hudrec::Name8(r, 36, v);
  SetAnchors(h, v);
  first =
      ConvertRect(hudrec::I16(r, 8), hudrec::I16(r, 10), hudrec::I16(r, 12), hudrec::I16(r, 14));
  second =
      ConvertRect(hudrec::I16(r, 20), hudrec::I16(r, 22), hudrec::I16(r, 24), hudrec::I16(r, 26));
  // Halves are cut to whole units: a width of 25 puts the centre 12 from the left.
  firstCentre.x = first.left + static_cast<float>(static_cast<int32_t>(first.width / 2.0f));
  firstCentre.y = first.top + static_cast<float>(static_cast<int32_t>(first.height / 2.0f));
  firstValue = hudrec::I16(r, 16);
  secondValue = hudrec::I16(r, 18);
  firstColour = hudrec::Colour(r, 0);
  secondColour = hudrec::Colour(r, 4);
  // Needs a signed 16-bit value, as a difference runs from -255 to 255.
  colourDelta[0] = static_cast<int16_t>(secondColour.r - firstColour.r);
  colourDelta[1] = static_cast<int16_t>(secondColour.g - firstColour.g);
  colourDelta[2] = static_cast<int16_t>(secondColour.b - firstColour.b);
  colourDelta[3] = static_cast<int16_t>(secondColour.a - firstColour.a);
}

bool HUDClockWarnings::IsVisible() const {
  // The component's own flag counts only while it is locked.
  if (locked) return visible;
  if (svc::Story().AnyMissionActive() || svc::Story().AnyMissionRunning()) return false;
  return !CGameClock::s_scriptPaused;
}

void HUDClockWarnings::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
}

// Its look at the class schedule has no result: nothing is drawn or kept.
void HUDClockWarnings::Render() {}
