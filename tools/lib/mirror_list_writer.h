#pragma once
// Writes the text of the mirror list "Config\Dat\mirrors.dat": a comment
// line, then one mirror a line: its four corners, its area's name, the room
// box (min x, min y, max x, max y, min z, max z), an unused field, the far
// clip, the upper and lower bounds of its height window, the fog distance
// and the aspect ratio.
#include <array>
#include <string>
#include <vector>

struct MirrorListLine {
  std::array<std::array<float, 3>, 4> corners{};
  std::string area;
  std::array<float, 3> roomMin{};
  std::array<float, 3> roomMax{};
  float farClip = 40.0f;
  float heightHigh = 10.0f;
  float heightLow = -10.0f;
  float fogDistance = 100.0f;
  float aspectRatio = 0.0f;
};

std::string WriteMirrorList(const std::vector<MirrorListLine>& mirrors);

// The demo dormitory's mirror: a glass 8 x 4 on the room's north side
// (y = 28), facing south into the room round the door's arrival point.
MirrorListLine DemoDormMirror();
