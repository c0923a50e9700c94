/*
 * Formats mirrors as lines of space-separated text and supplies the demo's own mirror. Each number
 * is written with a space after it, and the last space of a line is turned into its line end.
 */
#include "tools/lib/mirror_list_writer.h"

#include <cstdio>

namespace {
void Add(std::string& out, float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g ", static_cast<double>(v));
  out += text;
}
}  // namespace

std::string WriteMirrorList(const std::vector<MirrorListLine>& mirrors) {
  std::string out =
      "# corners (4 x xyz), area, room min xy, max xy, min z, max z, unused, far clip, "
      "height high, height low, fog, aspect\n";
  for (const MirrorListLine& m : mirrors) {
    for (const auto& corner : m.corners)
      for (float v : corner) Add(out, v);
    // Written without quotes, so a space inside the name would split it into two fields.
    out += m.area + " ";
    // Both x and y pairs come before the z bounds, unlike the order in roomMin and roomMax.
    for (float v :
         {m.roomMin[0], m.roomMin[1], m.roomMax[0], m.roomMax[1], m.roomMin[2], m.roomMax[2], 0.0f,
          m.farClip, m.heightHigh, m.heightLow, m.fogDistance, m.aspectRatio})
      Add(out, v);
    out.back() = '\n';
  }
  return out;
}

MirrorListLine DemoDormMirror() {
  MirrorListLine m;
  m.corners = {
      {{-24.0f, 28.0f, 4.0f}, {-16.0f, 28.0f, 4.0f}, {-24.0f, 28.0f, 0.0f}, {-16.0f, 28.0f, 0.0f}}};
  m.area = "Boys_Dorm";
  m.roomMin = {-35.0f, 0.0f, -5.0f};
  m.roomMax = {-5.0f, 29.0f, 15.0f};
  return m;
}
