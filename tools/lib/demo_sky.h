#pragma once
// The demo tree's sky: one dome layer scene file (a shallow bowl of
// triangles, untextured) named by the level file, and the moon's settings.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kDemoSkyDomeName = "demo_sky";
constexpr const char* kDemoSkyDomeFile = "models/skydome/demo_sky.nif";

// The dome's scene-file bytes: `rings` x `segments` quads over a bowl.
std::vector<uint8_t> DemoSkyDomeBytes(int rings = 4, int segments = 12);
bool BuildDemoSky(const std::string& root);
