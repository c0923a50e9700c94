/*
 * Holds the sequences of one target in numbered slots and drives them all from a single update. A
 * removed sequence leaves its slot empty so that the slot numbers kept in the name map stay valid,
 * which is why loops here test each slot for null. Loading and cloning both work in two stages:
 * sequences are first added without binding, and are bound to the scene objects in a later pass,
 * when the target and the palette have been resolved. Ownership is exclusive, so a sequence with
 * an owner is refused until it is released.
 */
#include "engine/animation/ni_controller_manager.h"

#include "engine/animation/ni_transform_controller.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiControllerManager, NiTimeController);

NiControllerManager::NiControllerManager(NiAVObject* target, bool cumulative)
    : m_bCumulative(cumulative), m_spObjectPalette(new NiDefaultAVObjectPalette(target)) {
  // The call names the base class because this class overrides SetTarget with an empty body; an
  // unqualified call would leave the target unset.
  NiTimeController::SetTarget(target);
}

// Others may still hold references to the sequences, so their back pointers to this manager are
// cleared before the slots go; otherwise they would point at a destroyed owner.
NiControllerManager::~NiControllerManager() {
  for (NiPointer<NiControllerSequence>& s : m_kSequences)
    if (s && s->GetOwner() == this) s->SetOwner(nullptr);
  m_kSequences.clear();
  m_kCarried.clear();
  m_spObjectPalette = nullptr;
  m_kIndexMap.RemoveAll();
}

NiObject* NiControllerManager::CreateObject() { return new NiControllerManager; }

bool NiControllerManager::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiAVObject::ms_RTTI);
}

// Fills the first empty slot before growing the array. With slots A, empty, C a new sequence goes
// into slot 1, and the fourth slot is made when no gap is left. A sequence without a name gets no
// map entry and can be reached by slot number alone.
void NiControllerManager::Insert(NiControllerSequence* sequence) {
  uint32_t index = 0;
  while (index < m_kSequences.size() && m_kSequences[index]) ++index;
  if (index == m_kSequences.size())
    m_kSequences.push_back(sequence);
  else
    m_kSequences[index] = sequence;
  if (sequence->GetName().Exists()) m_kIndexMap.SetAt(sequence->GetName().c_str(), index);
}

bool NiControllerManager::AddSequence(NiControllerSequence* sequence, const NiFixedString& name,
                                      bool bindNow) {
  // Any owner counts, this manager included, so the same sequence cannot end up in two slots.
  if (!sequence || sequence->GetOwner()) return false;
  // The owner is set before binding and taken back if binding fails, so a refused sequence can be
  // offered again.
  sequence->SetOwner(this);
  // A sequence that names no accumulation root takes the target's name. This has to happen before
  // the binding below.
  if (!sequence->GetAccumRootName().Exists() && m_pkTarget)
    sequence->SetAccumRootName(m_pkTarget->GetName());
  if (bindNow && !sequence->BindInterpolators(NiDynamicCast<NiAVObject>(m_pkTarget))) {
    sequence->SetOwner(nullptr);
    return false;
  }
  // A missing or empty name keeps the sequence's own. Renaming comes before Insert because the map
  // entry is made from the name found at that moment.
  if (name.Exists() && name.c_str()[0]) sequence->SetName(name);
  Insert(sequence);
  return true;
}

NiPointer<NiControllerSequence> NiControllerManager::RemoveSequence(
    NiControllerSequence* sequence) {
  if (!sequence) return nullptr;
  uint32_t index = 0;
  while (index < m_kSequences.size() && m_kSequences[index] != sequence) ++index;
  if (index == m_kSequences.size()) return nullptr;
  // The slot's reference moves into a local one, which keeps the sequence alive through the
  // remaining steps even if the manager held the last reference.
  NiPointer<NiControllerSequence> held = std::move(m_kSequences[index]);
  m_kSequences[index] = nullptr;
  // Trims just the last slot. Removing slot 2 from A, empty, C leaves two slots, the second still
  // empty; a slot in the middle is never erased, as that would shift the numbers in the map.
  if (index + 1 == m_kSequences.size()) m_kSequences.resize(index);
  // The entry is looked up by slot number and not by name, so it is found even if the sequence was
  // renamed after it was inserted.
  for (auto pos = m_kIndexMap.GetFirstPos(); pos;) {
    const char* key = nullptr;
    uint32_t value = 0;
    m_kIndexMap.GetNext(pos, key, value);
    if (value == index) {
      m_kIndexMap.RemoveAt(key);
      break;
    }
  }
  // A sequence synchronised to the leaving one would follow it after it is gone.
  for (NiPointer<NiControllerSequence>& other : m_kSequences)
    if (other && other->m_pkPartnerSequence == held) other->m_pkPartnerSequence = nullptr;
  held->ReleaseControllers();
  held->SetOwner(nullptr);
  return held;
}

NiControllerSequence* NiControllerManager::GetSequenceByName(const char* name) const {
  uint32_t index = 0;
  if (!name || !m_kIndexMap.GetAt(name, index)) return nullptr;
  return GetSequenceAt(index);
}

void NiControllerManager::Update(float time) {
  if (!GetActive()) return;
  // A sequence's callbacks may remove sequences while this runs.
  for (uint32_t i = 0; i < m_kSequences.size(); ++i) {
    // The counted copy keeps the sequence alive until its Update returns, even if a callback
    // empties the slot. The loop works by index and reads the size on each pass because the array
    // may shrink or grow meanwhile.
    NiPointer<NiControllerSequence> s = m_kSequences[i];
    if (s) s->Update(time, true);
  }
}

// The source must be running and the destination idle. Both get the same duration and the
// transition flag, so their weight factors mirror each other: a quarter of the way through, the
// source is at 0.75 and the destination at 0.25. A duration of zero stops the source at once and
// starts the destination at full weight.
bool NiControllerManager::CrossFade(NiControllerSequence* source, NiControllerSequence* destination,
                                    float duration, int priority, bool startOver,
                                    float destinationWeight, NiControllerSequence* timeSync) {
  if (!source || !destination || source->GetState() == NiControllerSequence::INACTIVE ||
      destination->GetState() != NiControllerSequence::INACTIVE)
    return false;
  source->Deactivate(duration, true);
  return destination->Activate(priority, startOver, destinationWeight, duration, timeSync, true);
}

bool NiControllerManager::Morph(NiControllerSequence* source, NiControllerSequence* destination,
                                float duration, int priority, float sourceWeight,
                                float destinationWeight) {
  return source &&
         source->BeginMorph(destination, duration, priority, sourceWeight, destinationWeight);
}

bool NiControllerManager::BlendFromPoseAtKey(NiControllerSequence* source,
                                             NiControllerSequence* destination, float duration,
                                             const NiFixedString& keyName, int priority,
                                             float sourceWeight, float destinationWeight,
                                             NiControllerSequence* timeSync) {
  return source && source->BlendFromPoseAtKey(destination, duration, keyName.c_str(), priority,
                                              sourceWeight, destinationWeight, timeSync);
}

// Passes false for the transition, so the sequences fade through their ease factor and not their
// weight. Idle ones ignore the call, and a time of zero stops the rest immediately.
void NiControllerManager::DeactivateAll(float easeOutTime) {
  for (uint32_t i = 0; i < m_kSequences.size(); ++i) {
    NiPointer<NiControllerSequence> s = m_kSequences[i];
    if (s) s->Deactivate(easeOutTime, false);
  }
}

// --- Records ---

void NiControllerManager::LoadFromStream(NiStream& stream) {
  NiTimeController::LoadFromStream(stream);
  m_bCumulative = stream.LoadBool();
  // Reads the identifiers of the sequences and no objects; LinkFromStream turns them into pointers
  // later.
  stream.ReadLinkIDList();
  if (stream.GetFileVersion() >= NiStream::GetVersion(10, 1, 0, 104)) {
    NiObject* palette = stream.ReadLinkedObject();
    m_spObjectPalette = NiDynamicCast<NiDefaultAVObjectPalette>(palette);
    if (palette && !m_spObjectPalette)
      plat::Log("animation: a controller manager's object palette is a %s; dropped",
                palette->GetClassRecord()->GetName());
  }
}

// Empty entries are skipped and not given a slot, so a saved list of A, empty, B comes back as A,
// B in slots 0 and 1. The name map is rebuilt by AddSequence along the way.
void NiControllerManager::LinkFromStream(NiStream& stream) {
  NiTimeController::LinkFromStream(stream);
  const uint32_t count = stream.GetLinkIDCount();
  for (uint32_t i = 0; i < count; ++i) {
    // Takes the next identifier of the list, so it has to run once per entry, including entries
    // that are then skipped.
    NiObject* linked = stream.GetObjectFromLinkID();
    auto* sequence = NiDynamicCast<NiControllerSequence>(linked);
    if (!sequence) {
      if (linked)
        plat::Log("animation: a controller manager lists a %s as a sequence; skipped",
                  linked->GetClassRecord()->GetName());
      continue;
    }
    if (sequence->GetOwner()) {
      plat::Log("animation: sequence '%s' already belongs to another manager; not added",
                sequence->GetName().Exists() ? sequence->GetName().c_str() : "");
      continue;
    }
    AddSequence(sequence, NiFixedString(), false);
  }
}

void NiControllerManager::PostLinkFromStream(NiStream& stream) {
  NiTimeController::PostLinkFromStream(stream);
  auto* root = NiDynamicCast<NiAVObject>(m_pkTarget);
  // The multi-target controller may be finished after this manager; its
  // slots must already be free of targets it will drop, or binding would
  // place objects differently from a later load of the same scene.
  for (NiTimeController* c = root ? root->GetControllers() : nullptr; c; c = c->GetNext())
    if (c->IsKindOf(&NiMultiTargetTransformController::ms_RTTI)) c->PostLinkFromStream(stream);
  for (uint32_t i = 0; i < m_kSequences.size(); ++i) {
    NiControllerSequence* s = m_kSequences[i];
    if (!s) continue;
    // Loaded items are finished before binding, and also when there is no scene root, in which
    // case the sequences stay unbound.
    s->FinishLoadedItems();
    if (root) s->BindInterpolators(root);
  }
}

bool NiControllerManager::RegisterForSave(NiStream& stream) {
  if (!NiTimeController::RegisterForSave(stream)) return false;
  for (NiPointer<NiControllerSequence>& s : m_kSequences)
    if (s) s->RegisterForSave(stream);
  if (m_spObjectPalette) m_spObjectPalette->RegisterForSave(stream);
  return true;
}

// The order must mirror LoadFromStream: the flag, the count with its links, then the palette.
// Empty slots are written as links too, so the count matches what follows.
void NiControllerManager::SaveToStream(NiStream& stream) {
  NiTimeController::SaveToStream(stream);
  stream.SaveBool(m_bCumulative);
  stream.SaveValue(m_kSequences.size());
  for (NiPointer<NiControllerSequence>& s : m_kSequences) stream.SaveLinkID(s);
  stream.SaveLinkID(m_spObjectPalette);
}

bool NiControllerManager::IsEqualTo(const NiObject* other) const {
  if (!NiTimeController::IsEqualTo(other)) return false;
  // The cast relies on the base comparison having turned away objects of another type.
  const auto* o = static_cast<const NiControllerManager*>(other);
  if (m_kSequences.size() != o->m_kSequences.size()) return false;
  for (auto pos = m_kIndexMap.GetFirstPos(); pos;) {
    const char* key = nullptr;
    uint32_t value = 0;
    m_kIndexMap.GetNext(pos, key, value);
    if (!o->m_kIndexMap.Find(key)) return false;
  }
  for (uint32_t i = 0; i < m_kSequences.size(); ++i) {
    const NiControllerSequence* a = m_kSequences[i];
    const NiControllerSequence* b = o->m_kSequences[i];
    // Comparing the negations catches a slot that is filled on one side and empty on the other.
    // Slots are compared by position, so the same sequences in another order are not equal.
    if (!a != !b || (a && !a->IsEqualTo(b))) return false;
  }
  return true;
}

// --- Clones ---

NiObject* NiControllerManager::CreateClone(NiCloningContext& context) {
  auto* clone = new NiControllerManager;
  CopyMembers(clone, context);
  clone->m_bCumulative = m_bCumulative;
  for (NiPointer<NiControllerSequence>& s : m_kSequences) {
    if (!s) continue;
    auto* copy = static_cast<NiControllerSequence*>(s->CreateClone(context));
    // The fix-up points it at the clone manager.
    copy->SetOwner(nullptr);
    clone->AddSequence(copy, NiFixedString(), false);
  }
  for (NiPointer<NiObject>& c : m_kCarried) clone->m_kCarried.push_back(c);
  if (m_spObjectPalette)
    clone->m_spObjectPalette =
        static_cast<NiDefaultAVObjectPalette*>(m_spObjectPalette->GetOrCreateClone(context));
  return clone;
}

void NiControllerManager::ProcessClone(NiCloningContext& context) {
  NiTimeController::ProcessClone(context);
  NiObject* made = nullptr;
  // Runs on the original and finds its copy through the clone map. With no copy, or with the
  // object mapped to itself, there is nothing to repair.
  if (!context.m_cloneMap.GetAt(this, made) || made == this) return;
  auto* clone = static_cast<NiControllerManager*>(made);
  if (m_spObjectPalette) m_spObjectPalette->ProcessClone(context);
  for (NiPointer<NiControllerSequence>& s : m_kSequences)
    if (s) s->ProcessClone(context);
  for (NiPointer<NiObject>& c : clone->m_kCarried) {
    NiObject* mapped = nullptr;
    if (c && context.m_cloneMap.GetAt(c, mapped) && mapped) c = mapped;
  }
  auto* root = NiDynamicCast<NiAVObject>(clone->m_pkTarget);
  if (!root) return;
  // Binding comes last because it works on the clone's own target and sequences, after the passes
  // above have redirected their pointers.
  for (NiPointer<NiControllerSequence>& s : clone->m_kSequences)
    if (s) s->BindInterpolators(root);
}
