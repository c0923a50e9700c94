/*
 * Finds a vehicle model's panel nodes by name once and then works on the stored links. Build walks
 * the tree, matches node names against a fixed list and fills the entry of each match; the damage
 * and transform functions read those entries in each instance, so they change nothing until Build
 * has run. The links are plain pointers and hold no reference, so the tree must outlive them.
 * Colours bypass the table: the model is walked for materials with marked names.
 */
#include "render/objects/vehicle_part_table.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_render_state_properties.h"

namespace {

// index is the place in VehiclePartTable::entries; 0 to 6 have no row here, so those entries stay
// empty.
struct DummyName {
  int32_t index;
  const char* name;
};
// In the order the scan tests them.
constexpr DummyName kDummies[] = {
    {13, "wing_lf_dummy"},    {9, "wing_rf_dummy"},   {14, "wing_lr_dummy"}, {10, "wing_rr_dummy"},
    {7, "bump_front_dummy"},  {8, "bump_rear_dummy"}, {12, "door_rr_dummy"}, {16, "door_lr_dummy"},
    {11, "door_rf_dummy"},    {15, "door_lf_dummy"},  {17, "bonnet_dummy"},  {18, "boot_dummy"},
    {19, "windscreen_dummy"},
};

// A substring test, so extra text around the part still matches. The casts to uint8_t keep tolower
// from getting a negative char, which is undefined.
bool ContainsNoCase(const char* text, const char* part) {
  if (!text || !part) return false;
  const size_t n = std::strlen(part);
  for (; *text; ++text) {
    size_t i = 0;
    while (i < n && text[i] &&
           std::tolower(static_cast<uint8_t>(text[i])) ==
               std::tolower(static_cast<uint8_t>(part[i])))
      ++i;
    if (i == n) return true;
  }
  return n == 0;
}

NiNode* AsNode(NiAVObject* object) {
  return object && object->IsKindOf(&NiNode::ms_RTTI) ? static_cast<NiNode*>(object) : nullptr;
}

// The walk stops at a node that matches, and "_ok" is tested first, so a name with both marks
// counts as intact. A later match in the same panel replaces an earlier one.
void FindVersions(NiNode* node, VehiclePartEntry& entry) {
  const char* name = node->GetName();
  if (ContainsNoCase(name, "_ok")) {
    entry.intact = node;
  } else if (ContainsNoCase(name, "_dam")) {
    entry.damaged = node;
  } else {
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiNode* child = AsNode(node->GetAt(i))) FindVersions(child, entry);
  }
}

void Scan(NiAVObject* object, VehiclePartTable& table) {
  NiNode* node = AsNode(object);
  if (!node) return;
  const char* name = node->GetName();
  for (const DummyName& d : kDummies) {
    if (!ContainsNoCase(name, d.name)) continue;
    VehiclePartEntry& entry = table.entries[d.index];
    entry.dummy = node;
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiNode* child = AsNode(node->GetAt(i))) FindVersions(child, entry);
    // A matched dummy ends the walk on this branch: a dummy nested below another one is not
    // entered in the table.
    return;
  }
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) Scan(node->GetAt(i), table);
}

// A panel lacking one of its versions is fine, since SetSubtreeHidden ignores null.
void ShowVersion(VehiclePartEntry& entry, bool damaged) {
  SetSubtreeHidden(entry.damaged, !damaged);
  SetSubtreeHidden(entry.intact, damaged);
}

void Paint(NiAVObject* object, const uint8_t c1[3], const uint8_t c2[3]);

void PaintGeometry(NiAVObject* geometry, const uint8_t c1[3], const uint8_t c2[3]) {
  NiProperty* property = geometry->GetProperty(NiProperty::MATERIAL);
  if (!property) return;
  auto* material = static_cast<NiMaterialProperty*>(property);
  const char* name = material->GetName();
  const uint8_t* c = nullptr;
  if (ContainsNoCase(name, "vertexcolor_01"))
    c = c1;
  else if (ContainsNoCase(name, "vertexcolor_02"))
    c = c2;
  if (!c) return;
  // Bytes become 0 to 1: 51 gives 0.2 and 255 gives 1.0.
  material->m_diff = NiColor{static_cast<float>(c[0] / 255.0), static_cast<float>(c[1] / 255.0),
                             static_cast<float>(c[2] / 255.0)};
  material->IncrementRevisionID();
}

void Paint(NiAVObject* object, const uint8_t c1[3], const uint8_t c2[3]) {
  if (!object) return;
  // A filled geometry list stands in for the walk; returning here keeps the same geometry from
  // being painted again through the children.
  if (object->m_kGeometryBelow.size() > 0) {
    for (uint32_t i = 0; i < object->m_kGeometryBelow.size(); ++i)
      if (NiGeometry* g = object->m_kGeometryBelow[i]) PaintGeometry(g, c1, c2);
    return;
  }
  if (object->IsKindOf(&NiGeometry::ms_RTTI)) {
    PaintGeometry(object, c1, c2);
    return;
  }
  if (NiNode* node = AsNode(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) Paint(node->GetAt(i), c1, c2);
}

}  // namespace

void VehiclePartTable::Build(NiAVObject* modelRoot) {
  root = modelRoot;
  // Scan writes only the entries it finds, so links from an earlier model have to go first.
  Clear();
  Scan(modelRoot, *this);
}

void VehiclePartTable::Clear() {
  for (VehiclePartEntry& entry : entries) entry = VehiclePartEntry{};
}

void VehiclePartTable::ShowAllIntact() {
  for (VehiclePartEntry& entry : entries) ShowVersion(entry, false);
}

void SetSubtreeHidden(NiAVObject* object, bool hidden) {
  NiNode* node = AsNode(object);
  if (!node) return;
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) {
    NiAVObject* child = node->GetAt(i);
    if (!child) continue;
    child->SetAppCulled(hidden);
    SetSubtreeHidden(child, hidden);
  }
}

void SetVehiclePartDamaged(VehiclePartTable* const* instances, int32_t count, int32_t index) {
  if (!instances || index < 0 || index >= kVehiclePartCount) return;
  for (int32_t i = 0; i < count; ++i)
    if (instances[i]) ShowVersion(instances[i]->entries[index], true);
}

void SetVehiclePartTransform(VehiclePartTable* const* instances, int32_t count, int32_t index,
                             const NiTransform& transform, bool setRotation, bool setTranslation,
                             bool setScale) {
  if (!instances || index < 0 || index >= kVehiclePartCount) return;
  for (int32_t i = 0; i < count; ++i) {
    NiNode* dummy = instances[i] ? instances[i]->entries[index].dummy : nullptr;
    if (!dummy) continue;
    // Starting from the dummy's present transform keeps the parts that were not asked for.
    NiTransform local = dummy->GetLocalTransform();
    if (setRotation) local.m_Rotate = transform.m_Rotate;
    if (setTranslation) local.m_Translate = transform.m_Translate;
    if (setScale) local.m_fScale = std::fabs(transform.m_fScale);
    dummy->SetLocalTransform(local);
  }
}

void ApplyVehicleColours(NiAVObject* root, const uint8_t colour1[3], const uint8_t colour2[3]) {
  if (colour1 && colour2) Paint(root, colour1, colour2);
}

const char* VehiclePartDummyName(int32_t index) {
  for (const DummyName& d : kDummies)
    if (d.index == index) return d.name;
  return nullptr;
}
