#pragma once
// The dummy nodes of a vehicle model's damageable panels and, below each, its
// intact ("_ok") and damaged ("_dam") versions: a panel is switched by hiding
// one version and showing the other. Also paints the two body colours.
#include <cstdint>

#include "engine/core/ni_node.h"
#include "engine/core/ni_transform.h"

constexpr int32_t kVehiclePartCount = 20;

struct VehiclePartEntry {
  NiNode* dummy = nullptr;
  NiNode* damaged = nullptr;
  NiNode* intact = nullptr;
};

class VehiclePartTable {
 public:
  NiAVObject* root = nullptr;
  VehiclePartEntry entries[kVehiclePartCount];

  // Stores the root, clears the entries and scans the tree for the dummies.
  void Build(NiAVObject* modelRoot);
  // All 60 links null; the root stays.
  void Clear();
  void ShowAllIntact();
};

// Sets (or clears) the hidden flag below node, node itself left alone.
void SetSubtreeHidden(NiAVObject* node, bool hidden);
// For each table of the vehicle's model instances: shows the damaged version
// of part `index` and hides its intact one.
void SetVehiclePartDamaged(VehiclePartTable* const* instances, int32_t count, int32_t index);
// Copies the parts asked for into the local transform of each instance's
// dummy for `index` (the scale as its absolute value).
void SetVehiclePartTransform(VehiclePartTable* const* instances, int32_t count, int32_t index,
                             const NiTransform& transform, bool setRotation, bool setTranslation,
                             bool setScale);
// Materials named "vertexcolor_01" take colour1, "vertexcolor_02" colour2
// (three bytes each, red first).
void ApplyVehicleColours(NiAVObject* root, const uint8_t colour1[3], const uint8_t colour2[3]);
// The dummy-node name of part `index`, null for the empty indices.
const char* VehiclePartDummyName(int32_t index);
