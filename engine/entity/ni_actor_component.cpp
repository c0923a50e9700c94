/*
 * Drives an animated actor for an entity: it builds an actor manager from a KFM path through the
 * asset manager, then keeps it placed, timed and on the right sequence. A value set here marks its
 * bit in m_ucFlags; without the bit the value comes up the master chain through Source. For an
 * inherited value the stored member only remembers what was last applied, and Update compares it
 * with the effective value to decide on a rebuild. Changing the path or the accumulation just
 * drops the actor, so building waits for the next Update. StaticInit has to run first, since the
 * names and the property table are shared by all components.
 */
#include "engine/entity/ni_actor_component.h"

#include "engine/core/ni_culling_process.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_entity_master.h"
#include "engine/entity/ni_entity_placement.h"
#include "engine/entity/ni_entity_rendering_context.h"

namespace {
// kRows and kBit are indexed by these values, so the three must keep one order. The settable rows
// have to stay ahead of IDS, because Settable tests for that.
enum Row : int32_t { PATH, SEQUENCE, ACCUMULATE, IDS, NAMES, ROOT, ROW_COUNT };
const NiFixedPropertyRow kRows[] = {
    {"KFM File Path", NiEntityProperty::PT_STRING, "The path to a KFM file to use for the actor.",
     "KFM Filename"},
    {"Active Sequence ID", NiEntityProperty::PT_UINT,
     "The currently active sequence ID for the actor.", "Sequence ID"},
    {"Accumulate Transforms", NiEntityProperty::PT_BOOLEAN,
     "Indicates whether or not the actor accumulates transformations on its accumulation root."},
    {"Sequence IDs", NiEntityProperty::PT_UINT, nullptr, nullptr, true},
    {"Sequence Names", NiEntityProperty::PT_STRING, nullptr, nullptr, true},
    {"Scene Root Pointer", NiEntityProperty::PT_NIOBJECTPOINTER, nullptr, nullptr, true},
};
NiFixedProperties g_properties(kRows, ROW_COUNT);
NiFixedString g_className;
NiFixedString g_componentName;
NiFixedString g_buildFailed;

// Zero for the rows that can't be set. Callers test Settable before they index, which also keeps
// an unknown row out of the array.
constexpr uint8_t kBit[ROW_COUNT] = {NiActorComponent::PATH_OVERRIDDEN,
                                     NiActorComponent::SEQUENCE_OVERRIDDEN,
                                     NiActorComponent::ACCUMULATE_OVERRIDDEN,
                                     0,
                                     0,
                                     0};
// A negative row, the mark of an unknown name, fails here as IDS (3) does; PATH (0) to ACCUMULATE
// (2) pass.
bool Settable(int32_t row) { return row >= 0 && row < int32_t(IDS); }
}  // namespace

const NiUniqueID NiActorComponent::ms_kTemplateID{0x26, 0x7B, 0x61, 0x14, 0x50, 0x8A, 0x37, 0x44,
                                                  0xAB, 0x18, 0x27, 0x02, 0xA0, 0x2A, 0x4B, 0xED};

void NiActorComponent::StaticInit() {
  g_className = "NiActorComponent";
  g_componentName = "Actor";
  g_properties.Create();
  g_buildFailed = "The actor manager could not be created from the specified KFM file.";
}

void NiActorComponent::StaticShutdown() {
  g_className = g_componentName = g_buildFailed = NiFixedString();
  g_properties.Release();
}

// Gives back the reference that SetMaster took on the master.
NiActorComponent::~NiActorComponent() { SetMaster(nullptr); }

const NiFixedProperties& NiActorComponent::Properties() const { return g_properties; }
NiFixedString NiActorComponent::GetClassName() { return g_className; }
NiFixedString NiActorComponent::GetName() { return g_componentName; }

bool NiActorComponent::IsRowReadOnly(uint32_t row) const { return !Settable(int32_t(row)); }
// Without a master each value is the component's own, override bit or not, because Source then
// ends at this component.
bool NiActorComponent::IsRowUnique(uint32_t row) const {
  return !Settable(int32_t(row)) || !m_pkMaster || (m_ucFlags & kBit[row]);
}
bool NiActorComponent::IsRowInheritable(uint32_t row) const { return Settable(int32_t(row)); }
bool NiActorComponent::IsRowCollection(uint32_t row) const { return row == IDS || row == NAMES; }
// The two lists are as long as the KFM file's sequence list, so they are empty until Update has
// built an actor.
uint32_t NiActorComponent::GetRowElementCount(uint32_t row) const {
  if (row != IDS && row != NAMES) return 1;
  NiKFMFile* kfm = m_spActor ? m_spActor->GetKFMFile() : nullptr;
  return kfm ? uint32_t(kfm->GetSequenceIDs().size()) : 0;
}
bool NiActorComponent::CanResetRow(uint32_t row) const {
  return Settable(int32_t(row)) && m_pkMaster && (m_ucFlags & kBit[row]);
}

// The list lengths follow from the KFM file, so a known name is accepted but its count stays as it
// is.
bool NiActorComponent::SetElementCount(const NiFixedString& name, uint32_t, bool& changed) {
  if (Row(name) < 0) return false;
  changed = false;
  return true;
}

bool NiActorComponent::IsAssetPath(const NiFixedString& name, uint32_t, bool& isAssetPath) {
  const int32_t row = Row(name);
  if (row < 0) return false;
  isAssetPath = row == PATH;
  return true;
}

// Walks up to the nearest component that overrides the value. The top of the chain answers even
// without the bit, so the result is never null. The walk ends only because SetMasterComponent
// refuses a master that would close a ring.
const NiActorComponent* NiActorComponent::Source(uint8_t bit) const {
  const NiActorComponent* c = this;
  while (!(c->m_ucFlags & bit) && c->m_pkMaster) c = c->m_pkMaster;
  return c;
}

// A live actor knows better than the stored number, as its sequence can also be changed through
// GetActorManager. An inheriting component thus follows what its master's actor is asked to play.
uint32_t NiActorComponent::EffectiveSequence() const {
  const NiActorComponent* c = Source(SEQUENCE_OVERRIDDEN);
  return c->m_spActor ? c->m_spActor->GetDesiredSequence() : c->m_uiSequence;
}

// A sequence id means something only within its own KFM file, so a new path resets it. Clearing
// BUILD_FAILED lets the next Update try the new file.
void NiActorComponent::StorePath(const NiFixedString& path) {
  m_kPath = path;
  m_spActor = nullptr;
  m_uiSequence = NO_SEQUENCE;
  m_ucFlags &= uint8_t(~BUILD_FAILED);
}

void NiActorComponent::StoreSequence(uint32_t id) {
  m_uiSequence = id;
  if (m_spActor) m_spActor->SetDesiredSequence(id);
}

// Accumulation is fixed when the actor is built, so the actor must go. Its desired sequence is
// saved first, because EffectiveSequence falls back on m_uiSequence once there is no actor.
void NiActorComponent::StoreAccumulate(bool accumulate) {
  m_bAccumulate = accumulate;
  if (m_spActor) {
    m_uiSequence = m_spActor->GetDesiredSequence();
    m_spActor = nullptr;
  }
  m_ucFlags &= uint8_t(~BUILD_FAILED);
}

// Only the bit goes. The stored value stays, and the next Update finds it different from the
// master's and applies the master's one.
bool NiActorComponent::ResetProperty(const NiFixedString& name) {
  const int32_t row = Row(name);
  if (row < 0 || !CanResetRow(uint32_t(row))) return false;
  m_ucFlags &= uint8_t(~kBit[row]);
  return true;
}

// Returns false only for an unknown name; `made` tells whether an override was really added.
bool NiActorComponent::MakePropertyUnique(const NiFixedString& name, bool& made) {
  const int32_t row = Row(name);
  if (row < 0) return false;
  made = Settable(row) && m_pkMaster && !(m_ucFlags & kBit[row]);
  if (!made) return true;
  // The value answered now becomes the own one, even when the master
  // changed since the last update.
  switch (row) {
    case PATH: {
      // Storing an equal path would needlessly drop a built actor and reset its sequence.
      const NiFixedString path = EffectivePath();
      if (path != m_kPath) StorePath(path);
      break;
    }
    case SEQUENCE: {
      const uint32_t id = EffectiveSequence();
      if (id != m_uiSequence) StoreSequence(id);
      break;
    }
    default: {
      const bool accumulate = EffectiveAccumulate();
      if (accumulate != m_bAccumulate) StoreAccumulate(accumulate);
      break;
    }
  }
  // The bit comes last: once it is set, Source stops here and the master's value could no longer
  // be read above.
  m_ucFlags |= kBit[row];
  return true;
}

// The new reference is taken before the old one is released, so setting the same master again
// can't destroy it in between.
void NiActorComponent::SetMaster(NiActorComponent* master) {
  if (master) master->AddReference();
  NiActorComponent* old = m_pkMaster;
  m_pkMaster = master;
  if (old) old->RemoveReference();
}

void NiActorComponent::SetMasterComponent(NiEntityComponentInterface* master) {
  if (!master) {
    // The master's values are copied down while the chain still stands, so the component keeps
    // answering the same after it is cut off.
    NiFixedStringSet names;
    GetPropertyNames(names);
    bool made = false;
    for (uint32_t i = 0; i < names.GetSize(); ++i) MakePropertyUnique(names.GetAt(i), made);
    SetMaster(nullptr);
    return;
  }
  auto* typed = dynamic_cast<NiActorComponent*>(master);
  if (!typed || typed == m_pkMaster || !NiMasterKeepsChainOpen(this, master)) return;
  SetMaster(typed);
}

// An inheriting clone starts without override bits and reads all three values from this component.
// The other kind becomes a sibling under the same master with the same overrides. Neither shares
// the actor; a clone builds its own in Update.
NiEntityComponentInterface* NiActorComponent::Clone(bool inherit) {
  auto* clone = new NiActorComponent;
  if (inherit) {
    clone->SetMaster(this);
    return clone;
  }
  clone->SetMaster(m_pkMaster);
  clone->m_ucFlags = m_ucFlags;
  clone->m_kPath = m_kPath;
  clone->m_uiSequence = m_uiSequence;
  clone->m_bAccumulate = m_bAccumulate;
  return clone;
}

void NiActorComponent::GetRequiredPropertyNames(NiFixedStringSet& names) {
  NiEntityPlacement::AppendRequiredNames(names);
}

// Turns a list position into a sequence id: with ids 0, 4 and 7 in the file, index 1 gives 4 and
// index 3 fails. Success also proves that m_spActor is set, which the GetValue callers rely on.
bool NiActorComponent::SequenceAt(uint32_t index, uint32_t& id) const {
  NiKFMFile* kfm = m_spActor ? m_spActor->GetKFMFile() : nullptr;
  if (!kfm) return false;
  const std::vector<uint32_t> ids = kfm->GetSequenceIDs();
  if (index >= ids.size()) return false;
  id = ids[index];
  return true;
}

bool NiActorComponent::GetValue(const NiFixedString& name, NiFixedString& value, uint32_t index) {
  const int32_t row = Row(name);
  if (row == PATH && index == 0) {
    value = EffectivePath();
    return true;
  }
  uint32_t id = 0;
  if (row != NAMES || !SequenceAt(index, id)) return false;
  NiControllerSequence* sequence = m_spActor->GetSequence(id);
  // A sequence the file lists but the actor doesn't hold gives an empty name, not a failure, so
  // the list keeps its length.
  value = sequence ? sequence->GetName() : NiFixedString();
  return true;
}

bool NiActorComponent::SetValue(const NiFixedString& name, const NiFixedString& value,
                                uint32_t index) {
  if (index != 0 || Row(name) != PATH) return false;
  // A value equal to the effective one adds no override, so an inherited path stays inherited.
  if (value == EffectivePath()) return true;
  StorePath(value);
  m_ucFlags |= PATH_OVERRIDDEN;
  return true;
}

bool NiActorComponent::GetValue(const NiFixedString& name, uint32_t& value, uint32_t index) {
  const int32_t row = Row(name);
  if (row == SEQUENCE && index == 0) {
    value = EffectiveSequence();
    return true;
  }
  uint32_t id = 0;
  if (row != IDS || !SequenceAt(index, id)) return false;
  NiControllerSequence* sequence = m_spActor->GetSequence(id);
  // The id is looked up again by the sequence's name, so the answer is the actor's id for that
  // name and not simply the listed one.
  value = m_spActor->FindSequenceID(sequence ? sequence->GetName().c_str() : nullptr);
  return true;
}

bool NiActorComponent::SetValue(const NiFixedString& name, const uint32_t& value, uint32_t index) {
  if (index != 0 || Row(name) != SEQUENCE) return false;
  if (value == EffectiveSequence()) return true;
  StoreSequence(value);
  m_ucFlags |= SEQUENCE_OVERRIDDEN;
  return true;
}

bool NiActorComponent::GetValue(const NiFixedString& name, bool& value, uint32_t index) {
  if (index != 0 || Row(name) != ACCUMULATE) return false;
  value = EffectiveAccumulate();
  return true;
}

bool NiActorComponent::SetValue(const NiFixedString& name, const bool& value, uint32_t index) {
  if (index != 0 || Row(name) != ACCUMULATE) return false;
  if (value == EffectiveAccumulate()) return true;
  StoreAccumulate(value);
  m_ucFlags |= ACCUMULATE_OVERRIDDEN;
  return true;
}

bool NiActorComponent::GetValue(const NiFixedString& name, NiObject*& value, uint32_t index) {
  if (index != 0 || Row(name) != ROOT) return false;
  // Null until an actor is built, yet still a successful answer.
  value = m_spActor ? m_spActor->GetModelRoot() : nullptr;
  return true;
}

void NiActorComponent::Update(NiEntityPropertyInterface* owner, float time,
                              NiEntityErrorReporter* errors, NiAssetManager* assets) {
  const NiFixedString path = EffectivePath();
  const bool accumulate = EffectiveAccumulate();
  // The last test builds a missing actor, but not after a failed build: the same path and
  // accumulation would fail and be reported again at every Update.
  const bool rebuild =
      path != m_kPath || accumulate != m_bAccumulate || (!m_spActor && !(m_ucFlags & BUILD_FAILED));
  if (rebuild) {
    // Read before the old actor is dropped, since the desired sequence may live only in that
    // actor.
    const uint32_t target = EffectiveSequence();
    m_kPath = path;
    m_uiSequence = target;
    m_bAccumulate = accumulate;
    if (m_spActor) {
      m_uiSequence = m_spActor->GetDesiredSequence();
      m_spActor = nullptr;
    }
    // With no path, no manager or loading turned off, no failure is flagged here, so a later
    // Update can still build.
    if (path.Exists() && assets && assets->IsLoadingEnabled()) {
      NiParamsKFM params(accumulate);
      if (params.SetAssetPath(path) && assets->LoadAsset(&params, errors) &&
          assets->RetrieveAsset(&params))
        m_spActor = params.GetActorManager();
      NiAVObject* root = m_spActor ? m_spActor->GetModelRoot() : nullptr;
      // Covers a failed load, a failed retrieval and an actor without a scene alike.
      if (!root) {
        m_spActor = nullptr;
        m_ucFlags |= BUILD_FAILED;
        if (errors)
          errors->ReportError(g_buildFailed, path, owner ? owner->GetName() : NiFixedString(),
                              g_properties.GetName(PATH));
        return;
      }
      // A new scene has no valid world transforms or bounds yet, so all of its state is brought up
      // once before use.
      root->Update(0.0f, true);
      root->UpdateNodeBound();
      root->UpdateProperties();
      root->UpdateEffects();
      m_spActor->SetDesiredSequence(target);
    }
  }
  if (!m_spActor) return;
  NiAVObject* root = m_spActor->GetModelRoot();
  NiEntityPlacement::Values placement;
  const bool moved = NiEntityPlacement::Read(owner, placement, errors) &&
                     NiEntityPlacement::Apply(root, placement);
  const uint32_t target = EffectiveSequence();
  // Passes on a sequence changed at the master since the last Update.
  if (target != m_uiSequence) {
    m_spActor->SetDesiredSequence(target);
    m_uiSequence = target;
  }
  // The actor gets the new time before its scene is updated. A scene that was just placed then
  // needs the full update, because its root transformation affects everything below it.
  m_spActor->Update(time);
  if (moved)
    root->Update(time, true);
  else
    root->UpdateSelected(time);
}

void NiActorComponent::GatherVisible(NiEntityRenderingContext* context, NiEntityErrorReporter*) {
  // Nothing is drawn before Update has built the actor.
  NiAVObject* root = m_spActor ? m_spActor->GetModelRoot() : nullptr;
  if (!root || !context || !context->m_pkCullingProcess) return;
  NiCullingProcess* culler = context->m_pkCullingProcess;
  culler->Process(context->m_pkCamera, root, culler->GetVisibleSet());
}
