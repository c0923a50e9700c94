#pragma once
// The world markers' models in the demo tree: the floating pointer (a
// downward pyramid), the pickup pointer and the ground icons' flat square,
// each a scene file whose first object is its geometry.
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kDemoPointerFile = "Models/pointer.nif";
constexpr const char* kDemoPickupFile = "Models/pickup.nif";
constexpr const char* kDemoGlowBeamFile = "Models/GlowBeam.nif";

// A pyramid `height` tall, its tip at the origin and its square base of
// `width` above it; faces both ways, so no cull mode hides a side.
std::vector<uint8_t> DemoPointerBytes(float width = 0.8f, float height = 1.2f);
// A flat square of side 1 round the origin in the ground plane, textured.
std::vector<uint8_t> DemoGlowBeamBytes();
bool BuildDemoMarkerModels(const std::string& root);
