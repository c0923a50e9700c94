#pragma once
// Rails and beam-track data as the demo and the tests make them: rails as a
// placement file's "rail" section (the first point starts a rail, the rest
// extend it), and the parameters of the rail-driver and beam tracks as
// template patches placed by the track records' own layouts.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/act_tree_writer.h"

class IpbWriter;

struct RailSpec {
  std::string name;        // a name starting "BLNC" makes a balance rail the player grabs
  uint32_t value = 0;      // the prop's area
  std::vector<float> xyz;  // the points, three floats each
};

// One "rail" section holding every rail; nothing when there are none.
void WriteRailSection(IpbWriter& w, const std::vector<RailSpec>& rails);

// The demo's grind rail: a short rail across the yard south of the tower, at a
// rider's height, its five points 3 units apart from west to east.
RailSpec DemoYardRail();

// The rail driver's speed along the rail, units a second.
std::vector<ActPatch> RailDriverPatches(float speed);

// The beam tracks: instant holds the ped at the safe place; otherwise the move
// (or turn) starts `start` seconds into the node and takes `duration`.
struct BeamMoveSpec {
  bool instant = true;
  float start = 0.0f;
  float duration = 0.0f;
};
std::vector<ActPatch> BeamMoveToSafePosPatches(const BeamMoveSpec& s);
std::vector<ActPatch> BeamOrientToSafeHeadingPatches(const BeamMoveSpec& s);
