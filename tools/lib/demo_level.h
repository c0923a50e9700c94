#pragma once
// The demo world's level files, model definitions and placements:
// "Config/Dat/default.dat" and "Config/world.dat" (level files) and the
// definition archive "Config/Dat/demo" (.DIR/.IMG); the placement files are
// items of the streaming archive.
#include <string>
#include <vector>

#include "tools/lib/demo_stream_archive.h"

bool BuildDemoLevel(const std::string& dataRoot);
// The IPB items: "demo_west" (area 0, round the start), "demo_east" (area 0,
// the shed far to the south-east) and "demo_dorm" (area 14).
std::vector<DemoStreamItem> DemoPlacementItems();

// The demo garage: its trigger (which makes the "BikeGar" door prop) at this place, and the
// point list of its two spots.
constexpr const char* kDemoGarageTrigger = "DemoGarage";
constexpr const char* kDemoGarageSpots = "DemoGarageSpots";
constexpr float kDemoGarageAt[2] = {14.0f, 74.0f};
