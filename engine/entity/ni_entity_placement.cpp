/*
 * Moves an owner's placement values into an engine object by way of a Values struct: Read fills it
 * by property name, and Apply writes the parts that differ. Read and AppendRequiredNames use the
 * name globals, so CreateNames has to run first; the entity library's init does that and its
 * shutdown releases them.
 */
#include "engine/entity/ni_entity_placement.h"

#include <cmath>

#include "engine/core/ni_node.h"

namespace {
NiFixedString g_names[3];
NiFixedString g_missing[3];
NiFixedString g_empty;
}  // namespace

namespace NiEntityPlacement {

void CreateNames() {
  g_names[0] = "Translation";
  g_names[1] = "Rotation";
  g_names[2] = "Scale";
  g_missing[0] = "Translation property not found.";
  g_missing[1] = "Rotation property not found.";
  g_missing[2] = "Scale property not found.";
  g_empty = "";
}

void ReleaseNames() {
  for (uint32_t i = 0; i < 3; ++i) g_names[i] = g_missing[i] = NiFixedString();
  g_empty = NiFixedString();
}

void AppendRequiredNames(NiFixedStringSet& names) {
  for (const NiFixedString& n : g_names) names.Add(n);
}

bool Read(NiEntityPropertyInterface* owner, Values& values, NiEntityErrorReporter* errors) {
  if (!owner) return false;
  // All three are asked before the result is judged, so one call reports every gap. If only the
  // rotation is missing, one error goes out and the result is false, yet the translation and scale
  // have already been asked for.
  const bool ok[3] = {owner->GetValue(g_names[0], values.translation, 0),
                      owner->GetValue(g_names[1], values.rotation, 0),
                      owner->GetValue(g_names[2], values.scale, 0)};
  for (uint32_t i = 0; i < 3; ++i)
    if (!ok[i] && errors) errors->ReportError(g_missing[i], g_empty, owner->GetName(), g_names[i]);
  return ok[0] && ok[1] && ok[2];
}

bool Apply(NiAVObject* object, const Values& values) {
  bool changed = false;
  if (object->GetTranslate() != values.translation) {
    object->SetTranslate(values.translation);
    changed = true;
  }
  if (object->GetRotate() != values.rotation) {
    object->SetRotate(values.rotation);
    changed = true;
  }
  if (object->GetScale() != values.scale) {
    object->SetScale(std::fabs(values.scale));
    changed = true;
  }
  return changed;
}

bool HasControllers(NiAVObject* object) {
  if (!object) return false;
  if (object->GetControllers()) return true;
  // Searches depth first and stops at the first controller found. Child slots need no check here,
  // since a null object answers false at the top.
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (HasControllers(node->GetAt(i))) return true;
  return false;
}

}  // namespace NiEntityPlacement
