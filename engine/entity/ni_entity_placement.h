#pragma once
// The owner's "Translation", "Rotation" and "Scale" as the components that
// place an engine object read them, and the copy into that object.
#include "engine/core/ni_av_object.h"
#include "engine/entity/ni_entity_interface.h"

namespace NiEntityPlacement {
struct Values {
  NiPoint3 translation{0.0f, 0.0f, 0.0f};
  NiMatrix3 rotation;
  float scale = 1.0f;
};
// True when all three read. With a reporter, each missing one is reported
// ("Translation property not found." and the others) under the owner's name.
bool Read(NiEntityPropertyInterface* owner, Values& values, NiEntityErrorReporter* errors);
// Copies what differs (the scale as its absolute value); true when
// anything changed.
bool Apply(NiAVObject* object, const Values& values);
// True when the object or anything below it has a time controller.
bool HasControllers(NiAVObject* object);
// The three names the placing components require.
void AppendRequiredNames(NiFixedStringSet& names);
void CreateNames();
void ReleaseNames();
}  // namespace NiEntityPlacement
