/*
 * Supplies rails for a placement file and parameter patches for three kinds of track record. The
 * patches take their offsets from the record structs, so they follow a change in those layouts.
 */
#include "tools/lib/rail_beam_writer.h"

#include <cstddef>

#include "acttree/core/riding_kind_images.h"
#include "tools/lib/ipb_writer.h"

void WriteRailSection(IpbWriter& w, const std::vector<RailSpec>& rails) {
  // Returns before opening a section, so an empty list leaves the writer untouched.
  if (rails.empty()) return;
  w.BeginSection("rail");
  for (const RailSpec& r : rails) w.Rail(r.name, r.value, r.xyz);
  w.EndSection();
}

RailSpec DemoYardRail() {
  RailSpec r;
  r.name = "demo_yard_rail";
  constexpr float kWestX = -16.0f, kY = -19.0f, kZ = 1.2f, kStep = 3.0f;
  // The x values are -16, -13, -10, -7 and -4, making 15 floats in all.
  for (int32_t i = 0; i < 5; ++i) r.xyz.insert(r.xyz.end(), {kWestX + kStep * i, kY, kZ});
  return r;
}

std::vector<ActPatch> RailDriverPatches(float speed) {
  return {ActPatch::F32(offsetof(RailDriverTrackImage, speed), speed)};
}

namespace {
// Img must have fields named instant, start and duration; their offsets may differ between the two
// records. The times are patched even when instant is set.
template <typename Img>
std::vector<ActPatch> BeamPatches(const BeamMoveSpec& s) {
  return {ActPatch::U8(offsetof(Img, instant), s.instant ? 1 : 0),
          ActPatch::F32(offsetof(Img, start), s.start),
          ActPatch::F32(offsetof(Img, duration), s.duration)};
}
}  // namespace

std::vector<ActPatch> BeamMoveToSafePosPatches(const BeamMoveSpec& s) {
  return BeamPatches<BeamMoveToSafePosTrackImage>(s);
}

std::vector<ActPatch> BeamOrientToSafeHeadingPatches(const BeamMoveSpec& s) {
  return BeamPatches<BeamOrientToSafeHeadingTrackImage>(s);
}
