/*
 * Runs the time controllers attached to a render-state property and passes saving, comparing and
 * cloning on to NiObjectNET, since the class adds no data of its own.
 */
#include "engine/core/ni_property.h"

#include "engine/core/ni_time_controller.h"

NiImplementRTTI(NiProperty, NiObjectNET);

void NiProperty::Update(float time) {
  // The next link is read after Update, so a controller must stay alive and linked while it
  // updates.
  for (NiTimeController* c = GetControllers(); c; c = c->GetNext()) c->Update(time);
}

bool NiProperty::RegisterForSave(NiStream& stream) { return NiObjectNET::RegisterForSave(stream); }
void NiProperty::SaveToStream(NiStream& stream) { NiObjectNET::SaveToStream(stream); }
bool NiProperty::IsEqualTo(const NiObject* other) const { return NiObjectNET::IsEqualTo(other); }

void NiProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObjectNET::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiProperty"));
}

void NiProperty::CopyMembers(NiProperty* clone, NiCloningContext& context) {
  NiObjectNET::CopyMembers(clone, context);
}
