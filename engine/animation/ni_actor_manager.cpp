/*
 * Plays one actor's animation from a KFM file, moving between sequences by the transitions that
 * file describes. Loading binds a model to a controller manager and fills the ID-to-sequence map;
 * SetDesiredSequence then only records a target, and Update does the work, one transition at a
 * time, directly or through a chain of intermediate sequences. Layers run beside that main path
 * and are tracked apart from it. Callbacks are predicted rather than polled: RebuildEventQueue
 * asks the prediction methods when each registration next falls due, and ProcessEvents delivers
 * what Update's time has reached. Whatever changes a sequence or a registration sets
 * m_bQueueDirty, so that the predictions are made again.
 */
#include "engine/animation/ni_actor_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/ni_av_object.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_stream.h"

namespace {

using Seq = NiControllerSequence;

// Seconds by which a chain member that plays to its end leaves before its "end" key, so the next
// hop is due before the clip runs out.
constexpr float kChainLead = 0.0333f;
// Nested chains are expanded by the actor file; this only stops a cycle.
constexpr uint32_t kMaxDepth = 8;

// Measured in key time, not seconds; divide by the sequence's frequency to get seconds.
float Span(const Seq* s) { return s->GetEndKeyTime() - s->GetBeginKeyTime(); }

// Key time a chain member plays for: its own duration, or up to its end.
float MemberLength(const Seq* s, float duration, float keyTime) {
  // A duration of -1 means "to the end" and is already key time, so only a real duration is
  // scaled. At frequency 2, 0.5 seconds gives 1.0 of key time; with -1, a span of 3 entered at 1
  // gives 2.
  return duration == -1.0f ? Span(s) - keyTime : duration * s->GetFrequency();
}

// Depth first: an object's own controllers are looked at before its children, and the first match
// wins.
NiBoneLODController* FindBoneLOD(NiAVObject* object) {
  // Also ends the recursion at empty child slots, which are passed down unchecked.
  if (!object) return nullptr;
  for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
    if (auto* lod = NiDynamicCast<NiBoneLODController>(c)) return lod;
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiBoneLODController* lod = FindBoneLOD(node->GetAt(i))) return lod;
  return nullptr;
}

// Clone depends on this search to find the copied manager, as it holds no pointer from the
// original to the copy.
NiControllerManager* FindManager(NiAVObject* object) {
  if (!object) return nullptr;
  for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
    if (auto* m = NiDynamicCast<NiControllerManager>(c)) return m;
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiControllerManager* m = FindManager(node->GetAt(i))) return m;
  return nullptr;
}

}  // namespace

// Returns null without a KFM file or when the model cannot be loaded. With loadFiles false the
// actor has no model and no manager yet, and AddSequence fails until ChangeModelRoot has
// succeeded.
NiActorManager* NiActorManager::Create(NiKFMFile* kfm, const char* kfmPath, bool cumulative,
                                       bool loadFiles, NiStream* stream) {
  if (!kfm) return nullptr;
  if (kfmPath) {
    NiFilename name(kfmPath);
    char dir[NI_MAX_PATH];
    // Keeps the drive and directory and drops the file name. It has to be set before the loading
    // below asks the KFM file for its paths.
    std::snprintf(dir, sizeof(dir), "%s%s", name.GetDrive(), name.GetDir());
    kfm->SetBaseDirectory(NiFixedString(dir));
  }
  auto* actor = new NiActorManager(kfm, cumulative);
  if (!loadFiles) return actor;
  std::unique_ptr<NiStream> own;
  // A stream passed in is only borrowed. The local one lives until this function returns, which is
  // long enough since loading finishes here.
  if (!stream) {
    own = std::make_unique<NiStream>();
    stream = own.get();
  }
  if (!actor->LoadModelAndSequences(stream)) {
    delete actor;
    return nullptr;
  }
  return actor;
}

NiActorManager::NiActorManager(NiKFMFile* kfm, bool cumulative)
    : m_spKFMFile(kfm), m_bCumulative(cumulative), m_spEndMatcher(new NiTextKeyMatcher("end")) {
  m_kRegistrations.reserve(3);
  // There is no manager yet, so this only puts the IDs, times and flags on their "nothing playing"
  // values.
  Reset();
}

// Lets go of users before what they use: events and sequences first, then the manager, then the
// model. Spelling it out keeps that order independent of how the members are declared.
NiActorManager::~NiActorManager() {
  m_kLayered.clear();
  m_kEvents.clear();
  m_kRegistrations.clear();
  m_kSequences.clear();
  m_kChainIDs.clear();
  m_kChainDurations.clear();
  m_spBoneLOD = nullptr;
  m_spManager = nullptr;
  m_spModelRoot = nullptr;
  m_spKFMFile = nullptr;
}

bool NiActorManager::LoadModelAndSequences(NiStream* stream) {
  if (!m_spKFMFile || !stream) return false;
  const NiFixedString& model = m_spKFMFile->GetModelPath();
  if (!model.Exists() || !model.c_str()[0] || !stream->Load(model.c_str())) return false;
  if (stream->GetObjectCount() == 0) return false;
  // Only the first object in the file is taken as the model.
  auto* root = NiDynamicCast<NiAVObject>(stream->GetObjectAt(0));
  if (!root || !ChangeModelRoot(root)) return false;
  // The result is ignored on purpose of the return value: a missing sequence still leaves a usable
  // model, and its ID simply has no entry in the map.
  LoadAllSequences(stream);
  return true;
}

// Moves the actor to another model and takes the loaded sequences along. Both failure returns come
// before Reset, so a refused root leaves the old model playing as it was.
bool NiActorManager::ChangeModelRoot(NiAVObject* root) {
  if (!root || !m_spKFMFile) return false;
  // The manager is attached to this named object, while m_spModelRoot and the bone LOD search use
  // the whole tree given.
  NiAVObject* actorRoot = root->GetObjectByName(m_spKFMFile->GetModelRoot());
  if (!actorRoot) return false;
  // Must run while m_spManager is still the old one, so that the old manager's sequences are
  // deactivated before they are moved.
  Reset();
  NiPointer<NiControllerManager> fresh = new NiControllerManager(actorRoot, m_bCumulative);
  if (m_spManager) {
    for (uint32_t i = 0; i < m_spManager->GetSequenceCount(); ++i) {
      // The counted pointer keeps the sequence alive between leaving the old manager and joining
      // the new one.
      NiPointer<Seq> s = m_spManager->GetSequenceAt(i);
      if (!s) continue;
      m_spManager->RemoveSequence(s);
      // Binding again finds the controllers under the new root.
      fresh->AddSequence(s, NiFixedString(), true);
    }
    // The emptied manager leaves the old model rather than run on with it.
    m_spManager->NiTimeController::SetTarget(nullptr);
  }
  m_spModelRoot = root;
  m_spManager = fresh;
  m_spBoneLOD = FindBoneLOD(root);
  return true;
}

// Goes on after a failure, so the result false means at least one sequence is missing, not that
// none was loaded.
bool NiActorManager::LoadAllSequences(NiStream* stream) {
  if (!m_spKFMFile) return false;
  std::unique_ptr<NiStream> own;
  if (!stream) {
    own = std::make_unique<NiStream>();
    stream = own.get();
  }
  bool all = true;
  NiFixedString previous;
  // Forces the load for the first ID, when there is no earlier file name to compare with.
  bool first = true;
  for (uint32_t id : m_spKFMFile->GetSequenceIDs()) {
    NiFixedString file = m_spKFMFile->GetSequenceFilename(id);
    // Neighbouring IDs from one file share a single load, since the stream still holds its
    // objects. Files A, A, B are loaded twice in all; A, B, A three times, because only the
    // previous name is remembered.
    bool load = first || !(file == previous);
    first = false;
    previous = file;
    if (!LoadSequence(id, *stream, load)) all = false;
  }
  return all;
}

// With loadFile false the sequence is taken from whatever the stream loaded last, so the caller
// must pass the same stream in the same order.
bool NiActorManager::LoadSequence(uint32_t id, NiStream& stream, bool loadFile) {
  if (!m_spManager || !m_spKFMFile) return false;
  const NiKFMFile::SequenceInfo* info = m_spKFMFile->GetSequence(id);
  if (!info) return false;
  if (loadFile) {
    NiFixedString file = m_spKFMFile->GetSequenceFilename(id);
    if (!file.Exists() || !stream.Load(file.c_str())) return false;
  }
  // One file can hold several sequences; the KFM entry's index picks the one for this ID.
  Seq* sequence = Seq::CastStreamObject(stream, info->m_uiAnimIndex);
  if (!sequence) return false;
  return AddSequence(id, sequence);
}

bool NiActorManager::AddSequence(uint32_t id, Seq* sequence) {
  // Runs before the checks, so an ID is replaced rather than duplicated, and a null sequence
  // amounts to a removal that returns false.
  RemoveSequence(id);
  if (!m_spManager || !sequence) return false;
  // The map entry is made only once the manager has accepted the sequence, so a failed add leaves
  // the ID unknown.
  if (!m_spManager->AddSequence(sequence, NiFixedString(), true)) return false;
  m_kSequences[id] = sequence;
  return true;
}

void NiActorManager::RemoveSequence(uint32_t id) {
  auto it = m_kSequences.find(id);
  if (it == m_kSequences.end()) return;
  // The current and next sequences are also held as plain pointers, which must not outlive the
  // removal. The price is a full Reset: other layers and any running transition stop too.
  if (IsLayered(id) || id == m_uiCurrentID || id == m_uiNextID || id == m_uiTargetID) Reset();
  // Holds the sequence past the erase, as the manager still needs it for its own removal.
  NiPointer<Seq> held = it->second;
  m_kSequences.erase(it);
  if (m_spManager && held) m_spManager->RemoveSequence(held);
}

// Null for an unknown ID and also for a known one whose entry is null, which Clone can produce.
Seq* NiActorManager::GetSequence(uint32_t id) const {
  auto it = m_kSequences.find(id);
  return it == m_kSequences.end() ? nullptr : it->second.Get();
}

// Case-sensitive; when two sequences share a name, the first in the map's order is returned.
uint32_t NiActorManager::FindSequenceID(const char* name) const {
  if (!name) return INVALID_SEQUENCE_ID;
  for (const auto& [id, s] : m_kSequences)
    if (s && s->GetName().c_str() && std::strcmp(s->GetName().c_str(), name) == 0) return id;
  return INVALID_SEQUENCE_ID;
}

// Starts nothing itself. A request made during a transition or chain waits until that has
// finished, and a later request replaces it. INVALID_SEQUENCE_ID is accepted and means "stop"; an
// ID without a sequence is refused and the old target stays.
bool NiActorManager::SetDesiredSequence(uint32_t id) {
  if (id == m_uiTargetID) return true;
  if (id != INVALID_SEQUENCE_ID && !GetSequence(id)) return false;
  m_uiTargetID = id;
  m_bQueueDirty = true;
  return true;
}

// Stops everything at once, without notifying the listener. Sequences, registrations and the
// listener are kept, so a new SetDesiredSequence is enough to start again.
void NiActorManager::Reset() {
  if (m_spManager) m_spManager->DeactivateAll(0.0f);
  m_uiTargetID = m_uiCurrentID = m_uiNextID = INVALID_SEQUENCE_ID;
  m_pkCurrentSequence = m_pkNextSequence = nullptr;
  m_fCurrentTime = m_fTransitionEnd = m_fHandOverKeyTime = m_fChainStepTime = UNSET;
  // FLT_MAX stands for "not in sight": the comparisons in Update against the present time then
  // fail without a separate check.
  m_fNextEventTime = m_fTransitionStart = FLT_MAX;
  m_bQueueDirty = m_bBlendPending = m_bChainActive = false;
  m_eTransitionState = NO_TRANSITION;
  m_kDestinationKey = NiFixedString();
  m_kChainIDs.clear();
  m_kChainDurations.clear();
  m_kLayered.clear();
  m_kEvents.clear();
  m_kDelivered.clear();
}

// Takes one step: deliver due events, then either look after the running transition or decide
// whether to start something. It does not advance the manager, except when a first sequence is
// activated.
void NiActorManager::Update(float t) {
  // Set before anything else, because deliveries and predictions measure against it.
  m_fCurrentTime = t;
  ProcessEvents();

  if (m_eTransitionState != NO_TRANSITION) {
    if (m_bBlendPending && m_fTransitionStart <= t) {
      float d = m_fTransitionEnd - m_fTransitionStart;
      if (m_spManager)
        m_spManager->BlendFromPoseAtKey(m_pkCurrentSequence, m_pkNextSequence, d, m_kDestinationKey,
                                        0, 1.0f, 1.0f, nullptr);
      m_fTransitionStart = t;
      // The frame rarely falls exactly on the planned start, so the whole blend shifts and keeps
      // its length. Planned for 1.00 to 1.25 and begun at 1.02, it ends at 1.27.
      m_fTransitionEnd = t + d;
    }
    m_bBlendPending = false;
    // The next sequence becomes the current one only now. Up to this point both IDs are set, and
    // the predictions rely on that to tell leaving from arriving.
    if (t > m_fTransitionEnd) {
      m_uiCurrentID = m_uiNextID;
      m_pkCurrentSequence = m_pkNextSequence;
      m_uiNextID = INVALID_SEQUENCE_ID;
      m_pkNextSequence = nullptr;
      m_eTransitionState = NO_TRANSITION;
      m_bQueueDirty = true;
    }
    if (m_bQueueDirty) {
      m_bQueueDirty = false;
      RebuildEventQueue();
    }
    // No new target is looked at in the frame a transition ends either; that waits for the
    // following Update.
    return;
  }

  // The earliest prediction lies behind t: it was delivered, or there was no listener to take it.
  // Either way the queue has to be predicted again from now.
  if (m_fNextEventTime < t) RebuildEventQueue();

  // The sequence to head for; an active chain puts its next member here in place of the target.
  uint32_t b = m_uiTargetID;
  if (m_bChainActive) {
    // UNSET means that the member at the front of the chain has just been reached and its stay has
    // not been timed yet.
    if (m_fChainStepTime == UNSET) {
      if (m_kChainIDs.empty()) {
        m_bChainActive = false;
      } else {
        uint32_t popped = m_kChainIDs.front();
        float x = m_kChainDurations.front();
        m_kChainIDs.erase(m_kChainIDs.begin());
        m_kChainDurations.erase(m_kChainDurations.begin());
        // Members still follow, so this one is given a time to leave. The last member is the
        // chain's destination: it gets none, and the chain ends there.
        if (!m_kChainIDs.empty()) {
          if (x == -1.0f) {
            Seq* member = GetSequence(popped);
            // With t at 4.0 and the "end" key at 5.0 the stay is 0.9667 seconds. Without such a
            // key it is 0, and the member is left at the next later Update.
            float end = member ? member->GetTimeOfNextKey(NiFixedString("end"), t) : UNSET;
            x = end == UNSET ? 0.0f : std::max(0.0f, (end - t) - kChainLead);
          }
          m_fChainStepTime = t + x;
          return;
        }
        m_bChainActive = false;
        m_fChainStepTime = UNSET;
        b = popped;
      }
    } else {
      if (!(m_fChainStepTime < t) || m_kChainIDs.empty()) return;
      // Read but not removed: the member stays at the front until its transition is over, and
      // WalkChain checks that the front is m_uiNextID.
      b = m_kChainIDs.front();
      m_fChainStepTime = UNSET;
    }
  }

  uint32_t c = m_uiCurrentID;
  if (b == c) {
    // Nothing to start.
  } else if (b == INVALID_SEQUENCE_ID) {
    // Stopping has no transition and so no prediction, hence the direct call. It is made while the
    // sequence is still current.
    Notify(EVENT_DEACTIVATED, c);
    m_uiCurrentID = INVALID_SEQUENCE_ID;
    if (m_pkCurrentSequence) m_pkCurrentSequence->Deactivate(0.0f, false);
    m_pkCurrentSequence = nullptr;
    return;
  } else if (c == INVALID_SEQUENCE_ID) {
    // With nothing playing there is nothing to blend from, so the sequence starts at full weight
    // with no ease-in. If activation fails, no state has changed and the next Update tries again.
    Seq* s = GetSequence(b);
    if (!s || !s->Activate(0, true, 1.0f, 0.0f, nullptr, false)) return;
    m_uiCurrentID = b;
    m_pkCurrentSequence = s;
    Notify(EVENT_ACTIVATED, b);
    // Gives the new sequence its time before its keys are predicted; the ProcessEvents below then
    // delivers keys due at this very moment in the same frame.
    if (m_spManager) m_spManager->Update(t);
    RebuildEventQueue();
    ProcessEvents();
    return;
  } else {
    bool allowed = false;
    if (m_spKFMFile && m_spKFMFile->IsTransitionAllowed(c, b, allowed) == NiKFMFile::KFM_SUCCESS &&
        allowed && m_spManager && m_pkCurrentSequence) {
      Seq* D = GetSequence(b);
      const NiKFMFile::Transition* g = m_spKFMFile->GetTransition(c, b);
      bool startsNothing = false;
      // The intermediate steps are queued, then the destination with -1. A chain of X for 0.5
      // seconds and Y to its end, leading to B, becomes X, Y, B with 0.5, -1, -1. Only the hop to
      // X is started now, by the transition the file gives for that pair.
      if (g->m_eType == NiKFMFile::CHAIN) {
        m_kChainIDs.clear();
        m_kChainDurations.clear();
        for (const NiKFMFile::ChainStep& step : g->m_aChainInfo) {
          m_kChainIDs.push_back(step.m_uiSequenceID);
          m_kChainDurations.push_back(step.m_fDuration);
        }
        m_kChainIDs.push_back(b);
        m_kChainDurations.push_back(-1.0f);
        b = m_kChainIDs.front();
        D = GetSequence(b);
        g = m_spKFMFile->GetTransition(c, b);
        m_fChainStepTime = UNSET;
        m_bChainActive = true;
        // A first hop that is itself a chain, or that the file lacks, is
        // dropped rather than left waiting forever.
        if (!g || g->m_eType == NiKFMFile::CHAIN || !D) {
          m_bChainActive = false;
          m_kChainIDs.clear();
          m_kChainDurations.clear();
          startsNothing = true;
        }
      }
      if (!startsNothing && D) {
        m_fTransitionStart = t;
        m_kDestinationKey = NiFixedString();
        if (g->m_eType == NiKFMFile::BLEND && !g->m_aTextKeyPairs.empty()) {
          // Brings the source up to t first, since the search for its next keys starts from where
          // it stands.
          m_pkCurrentSequence->Update(t, false);
          m_fTransitionStart = FLT_MAX;
          for (const NiKFMFile::TextKeyPair& pair : g->m_aTextKeyPairs) {
            // A pair without a source key does not wait for anything: it blends now, and later
            // pairs are not considered.
            if (!pair.m_kSrcKey.Exists()) {
              m_fTransitionStart = t;
              m_kDestinationKey = pair.m_kDesKey;
              break;
            }
            float k = m_pkCurrentSequence->GetTimeOfNextKey(pair.m_kSrcKey, t);
            // The source key that comes up soonest wins and brings its own destination key. At t =
            // 2.5, keys due at 3.2 and 2.7 give a start of 2.7.
            if (k != UNSET && k >= t && k < m_fTransitionStart) {
              m_fTransitionStart = k;
              m_kDestinationKey = pair.m_kDesKey;
            }
          }
          // No source key comes up again (missing, or a clamped source
          // past them): blend at once rather than wait forever.
          if (m_fTransitionStart == FLT_MAX) {
            m_fTransitionStart = t;
            m_kDestinationKey = NiFixedString();
          }
        }
        m_fTransitionEnd = g->m_fDuration + m_fTransitionStart;
        D->Update(t, false);
        // The key time at which the source is left; WalkChain starts its projection from it.
        m_fHandOverKeyTime = m_pkCurrentSequence->GetLastTime();
        switch (g->m_eType) {
          case NiKFMFile::MORPH:
            m_spManager->Morph(m_pkCurrentSequence, D, g->m_fDuration, 0, 1.0f, 1.0f);
            m_eTransitionState = MORPHING;
            break;
          case NiKFMFile::CROSSFADE:
            m_spManager->CrossFade(m_pkCurrentSequence, D, g->m_fDuration, 0, true, 1.0f, nullptr);
            m_eTransitionState = CROSSFADING;
            break;
          // Reached by blends; a chain was already replaced above by its first hop.
          default:
            if (m_fTransitionStart == t) {
              m_spManager->BlendFromPoseAtKey(m_pkCurrentSequence, D, g->m_fDuration,
                                              m_kDestinationKey, 0, 1.0f, 1.0f, nullptr);
            } else {
              m_fHandOverKeyTime =
                  m_pkCurrentSequence->ComputeSequenceTime(m_fTransitionStart - t, false) +
                  m_fHandOverKeyTime;
              m_bBlendPending = true;
            }
            m_eTransitionState = BLENDING;
            break;
        }
        // In a chain this is the next member, not m_uiTargetID.
        m_uiNextID = b;
        m_pkNextSequence = D;
        m_bQueueDirty = true;
      }
    }
  }

  if (m_bQueueDirty) {
    m_bQueueDirty = false;
    RebuildEventQueue();
  }
}

// The copy shares the KFM file, the registrations and the listener, but has its own model, manager
// and sequences. What is playing is not carried over: the copy starts with no current sequence and
// no target.
NiActorManager* NiActorManager::Clone(NiCloningContext* context) {
  NiCloningContext local;
  if (!context) context = &local;
  // Sequences are matched by name below, so the names must come through unchanged. This is also
  // written into a context the caller passed in.
  context->m_eCopyType = NiCloningContext::COPY_EXACT;
  auto* copy = new NiActorManager(m_spKFMFile, m_bCumulative);
  if (m_spModelRoot) {
    auto* root = NiDynamicCast<NiAVObject>(m_spModelRoot->Clone(*context));
    copy->m_spModelRoot = root;
    copy->m_spManager = FindManager(root);
    copy->m_spBoneLOD = FindBoneLOD(root);
  }
  copy->m_pkListener = m_pkListener;
  for (const auto& [id, s] : m_kSequences) {
    Seq* mine = nullptr;
    if (copy->m_spManager && s && s->GetName().c_str())
      mine = copy->m_spManager->GetSequenceByName(s->GetName().c_str());
    // An ID whose sequence is not found keeps a null entry, so callers must still check
    // GetSequence.
    copy->m_kSequences[id] = mine;
  }
  copy->m_kRegistrations = m_kRegistrations;
  return copy;
}

// Takes effect at the next rebuild of the queue. Nothing filters duplicates, so registering the
// same callback twice has it reported twice.
void NiActorManager::RegisterCallback(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher) {
  auto* r = new CallbackRegistration;
  r->m_eKind = kind;
  r->m_uiSequenceID = id;
  r->m_spMatcher = matcher;
  m_kRegistrations.push_back(r);
  m_bQueueDirty = true;
}

// Removes each registration equal in all three parts. The matcher is compared by address, so the
// same object must be passed as at registration. An event already queued can still arrive before
// the next rebuild.
void NiActorManager::UnregisterCallback(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher) {
  std::erase_if(m_kRegistrations, [&](const NiPointer<CallbackRegistration>& r) {
    return r->m_eKind == kind && r->m_uiSequenceID == id && r->m_spMatcher.Get() == matcher;
  });
  m_bQueueDirty = true;
}

bool NiActorManager::ActivateLayer(uint32_t id, int priority, float weight, float easeInTime) {
  Seq* s = GetSequence(id);
  // A sequence has one weight and one state, so the one playing as current or next cannot be a
  // layer too, nor be layered twice.
  if (!s || IsLayered(id) || id == m_uiCurrentID || id == m_uiNextID) return false;
  if (!s->Activate(priority, true, weight, easeInTime, nullptr, false)) return false;
  m_kLayered.push_back(id);
  m_bQueueDirty = true;
  return true;
}

// The ID stays in m_kLayered while the sequence eases out, so its deactivation and remaining keys
// can still be predicted; PruneLayers drops it once it is inactive.
bool NiActorManager::DeactivateLayer(uint32_t id, float easeOutTime) {
  Seq* s = GetSequence(id);
  if (!s || !IsLayered(id)) return false;
  m_bQueueDirty = true;
  return s->Deactivate(easeOutTime, false);
}

bool NiActorManager::IsLayered(uint32_t id) const {
  return std::find(m_kLayered.begin(), m_kLayered.end(), id) != m_kLayered.end();
}

void NiActorManager::PruneLayers() {
  std::erase_if(m_kLayered, [&](uint32_t id) {
    Seq* s = GetSequence(id);
    return !s || s->GetState() == Seq::INACTIVE;
  });
}

// --- Events ---

void NiActorManager::RebuildEventQueue() {
  // Done first so that layers that have finished are no longer treated as layers by the
  // predictions below.
  PruneLayers();
  RecycleEvents(m_kEvents.begin(), m_kEvents.end());
  // A record is kept while its time is not yet past, because AddEvent compares against it to avoid
  // a repeat; older ones are no longer needed.
  std::erase_if(m_kDelivered, [&](const EventRecord& e) { return e.m_fTime < m_fCurrentTime; });
  for (size_t i = 0; i < m_kRegistrations.size(); ++i) {
    NiPointer<CallbackRegistration> r = m_kRegistrations[i];
    if (r->m_uiSequenceID == ANY_SEQUENCE_ID) {
      // Predicting reads the sequences and calls no listener: no copy of the ids.
      for (const auto& entry : m_kSequences) AddEvent(r->m_eKind, entry.first, r->m_spMatcher);
    } else {
      AddEvent(r->m_eKind, r->m_uiSequenceID, r->m_spMatcher);
    }
  }
  // The queue is kept in order of time, so its front is the next one due.
  m_fNextEventTime = m_kEvents.empty() ? FLT_MAX : m_kEvents.front().m_fTime;
}

void NiActorManager::AddEvent(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher) {
  float time = GetNextEventTime(kind, id, matcher);
  if (time == UNSET) return;
  // An event due at the very time it was delivered is not heard twice.
  for (const EventRecord& e : m_kDelivered)
    if (e.m_fTime == time && e.m_eKind == kind && e.m_uiSequenceID == id &&
        e.m_spMatcher.Get() == matcher)
      return;
  EventRecord record;
  record.m_fTime = time;
  record.m_eKind = kind;
  record.m_uiSequenceID = id;
  record.m_spMatcher = matcher;
  // Must follow the prediction above directly: the matcher remembers only its last match, and the
  // next registration may use the same matcher.
  if (matcher) record.m_kText = matcher->GetLastMatchedText();
  // Lets ProcessEvents recognise this record again after a listener has changed the queue.
  record.m_uiSerial = ++m_uiNextSerial;
  // Inserted before the first later event, so events due at the same time keep the order of their
  // registrations.
  auto at = std::find_if(m_kEvents.begin(), m_kEvents.end(),
                         [&](const EventRecord& e) { return e.m_fTime > time; });
  if (m_kSpareEvents.empty()) {
    m_kEvents.insert(at, std::move(record));
  } else {
    m_kSpareEvents.front() = std::move(record);
    // Moves the spare node itself into place, which needs no allocation.
    m_kEvents.splice(at, m_kSpareEvents, m_kSpareEvents.begin());
  }
}

// The queue is rebuilt every time a sequence changes: its nodes are kept for
// the next build rather than freed and made again.
void NiActorManager::RecycleEvents(std::list<EventRecord>::iterator first,
                                   std::list<EventRecord>::iterator last) {
  for (auto it = first; it != last; ++it) {
    // A spare node would otherwise keep its old matcher and text alive until it is used again.
    it->m_spMatcher = nullptr;
    it->m_kText = NiFixedString();
  }
  m_kSpareEvents.splice(m_kSpareEvents.end(), m_kEvents, first, last);
}

void NiActorManager::ProcessEvents() {
  // Without a listener the queue is left alone; Update notices the overdue front and rebuilds it.
  if (!m_pkListener || m_kEvents.empty()) return;
  bool delivered = false;
  // A listener that keeps queueing due events cannot hold the update here.
  size_t budget = m_kEvents.size() + 64;
  while (!m_kEvents.empty() && m_kEvents.front().m_fTime <= m_fCurrentTime && budget--) {
    // A copy, since the listener may call back into the actor and empty or rebuild the queue while
    // the event is in use.
    EventRecord e = m_kEvents.front();
    switch (e.m_eKind) {
      case EVENT_ACTIVATED:
        m_pkListener->OnActivated(this, e.m_uiSequenceID, m_fCurrentTime, e.m_fTime);
        break;
      case EVENT_DEACTIVATED:
        m_pkListener->OnDeactivated(this, e.m_uiSequenceID, m_fCurrentTime, e.m_fTime);
        break;
      case EVENT_TEXT_KEY:
        m_pkListener->OnTextKey(this, e.m_uiSequenceID, e.m_kText, e.m_spMatcher, m_fCurrentTime,
                                e.m_fTime);
        break;
      case EVENT_END_KEY:
        m_pkListener->OnEndKey(this, e.m_uiSequenceID, m_fCurrentTime, e.m_fTime);
        break;
      default:
        break;
    }
    delivered = true;
    m_kDelivered.push_back(e);
    // The front is dropped only if it is still the record just delivered. After a Reset or rebuild
    // inside the listener it may be another one, which must not be lost.
    if (!m_kEvents.empty() && m_kEvents.front().m_uiSerial == e.m_uiSerial)
      RecycleEvents(m_kEvents.begin(), std::next(m_kEvents.begin()));
  }
  // The delivered callbacks need their next occurrence, such as the same key on the next loop.
  if (delivered) m_bQueueDirty = true;
}

// Reports a start or stop that happens at this moment outside a transition, with the present time
// as both event and update time. It bypasses the queue.
void NiActorManager::Notify(uint32_t kind, uint32_t id) {
  if (!m_pkListener) return;
  for (size_t i = 0; i < m_kRegistrations.size(); ++i) {
    // The listener may add or remove registrations during the call. Going by index and holding
    // this one by counted pointer keeps the loop valid when the list changes.
    NiPointer<CallbackRegistration> r = m_kRegistrations[i];
    if (r->m_eKind != kind) continue;
    bool match = r->m_uiSequenceID == id ||
                 (r->m_uiSequenceID == ANY_SEQUENCE_ID && m_kSequences.count(id) != 0);
    if (!match) continue;
    if (kind == EVENT_ACTIVATED)
      m_pkListener->OnActivated(this, id, m_fCurrentTime, m_fCurrentTime);
    else
      m_pkListener->OnDeactivated(this, id, m_fCurrentTime, m_fCurrentTime);
  }
}

// --- Predictions ---

float NiActorManager::GetNextEventTime(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher) {
  switch (kind) {
    case EVENT_ACTIVATED:
      return GetNextActivationTime(id);
    case EVENT_DEACTIVATED:
      return GetNextDeactivationTime(id);
    case EVENT_TEXT_KEY:
      return matcher ? GetNextTextKeyTime(id, matcher) : UNSET;
    case EVENT_END_KEY:
      return GetNextEndKeyTime(id);
    // UNSET makes AddEvent queue nothing for an unknown kind.
    default:
      return UNSET;
  }
}

float NiActorManager::GetNextEndKeyTime(uint32_t id) {
  return GetNextTextKeyTime(id, m_spEndMatcher);
}

// Projects when the sequence `id` will be reached and left, following the running transition and
// then the rest of the chain. Returns false when there is no transition, when the ID does not come
// up, or when a hop cannot be timed.
bool NiActorManager::WalkChain(uint32_t id, ChainPoint& point) {
  if (m_uiNextID == INVALID_SEQUENCE_ID || !m_pkNextSequence || !m_pkCurrentSequence ||
      !m_spKFMFile)
    return false;
  const NiKFMFile::Transition* into = m_spKFMFile->GetTransition(m_uiCurrentID, m_uiNextID);
  if (!into) return false;
  float b0 = m_fHandOverKeyTime == UNSET ? 0.0f : m_fHandOverKeyTime;
  TransitionTiming first;
  // Entry and hand-over are the same key time here, because only the destination's key time is
  // wanted; the running transition's real times are taken from the members.
  if (!ComputeTransitionTiming(m_uiCurrentID, m_uiNextID, into, b0, b0, first)) return false;

  // Walked for every predicted event: the scratch lists keep their storage.
  std::vector<uint32_t>& ids = m_kWalkIDs;
  std::vector<float>& durations = m_kWalkDurations;
  ids.clear();
  durations.clear();
  if (m_bChainActive) {
    ids.assign(m_kChainIDs.begin(), m_kChainIDs.end());
    durations.assign(m_kChainDurations.begin(), m_kChainDurations.end());
  }
  // Outside a chain, or when its front is not the sequence being entered, only that sequence is
  // walked, as if it played to its end.
  if (ids.empty() || ids.front() != m_uiNextID) {
    ids.assign(1, m_uiNextID);
    durations.assign(1, -1.0f);
  }
  float activation = m_fTransitionEnd;
  float deactivation = m_fTransitionStart + into->m_fDuration;
  float a1 = first.m_fDestinationKeyTime;
  Seq* p = m_pkNextSequence;
  // a1 is the key time at which a member is entered and k the one at which it is left. Entered at
  // 0.2 for 1.0 second at frequency 1, it is left at 1.2.
  float k = a1 + MemberLength(p, durations[0], a1);
  for (size_t i = 0;; ++i) {
    bool more = i + 1 < ids.size();
    TransitionTiming hop;
    const NiKFMFile::Transition* g = nullptr;
    float leaves = UNSET;
    if (more) {
      g = m_spKFMFile->GetTransition(ids[i], ids[i + 1]);
      if (!g || !ComputeTransitionTiming(ids[i], ids[i + 1], g, a1, k, hop)) return false;
      // At frequency 1, a member reached at 10.0 with key time 0.2 and left at 1.2 starts to leave
      // at 11.0. A following 0.3 second blend then makes the next member active at 11.3.
      leaves = deactivation + (hop.m_fHandOverKeyTime - a1);
    }
    if (ids[i] == id) {
      point.m_fActivation = activation;
      // UNSET for the last member, whose departure is not known.
      point.m_fDeactivation = leaves;
      point.m_fKeyTime = a1;
      point.m_fHandOver = k;
      point.m_bMore = more;
      return true;
    }
    if (!more) return false;
    activation += hop.m_fEndOffset;
    deactivation = leaves + g->m_fDuration;
    a1 = hop.m_fDestinationKeyTime;
    p = GetSequence(ids[i + 1]);
    if (!p) return false;
    k = a1 + MemberLength(p, durations[i + 1], a1);
  }
}

float NiActorManager::GetNextActivationTime(uint32_t id) {
  if (IsLayered(id)) {
    Seq* s = GetSequence(id);
    if (!s || s->GetState() == Seq::INACTIVE) {
      std::erase(m_kLayered, id);
      return UNSET;
    }
    // A layer counts as activated when its ease-in is complete, not when it begins.
    if (s->GetState() == Seq::EASING_IN && s->GetEndTime() > m_fCurrentTime) return s->GetEndTime();
    return UNSET;
  }
  if (id == m_uiCurrentID) return UNSET;
  if (m_uiNextID == INVALID_SEQUENCE_ID) return UNSET;
  // A sequence reached by a transition is reported active at the end of that transition, while the
  // one it replaces is reported inactive at its start.
  if (id == m_uiNextID) return m_fTransitionEnd;
  ChainPoint point;
  if (!m_bChainActive || !WalkChain(id, point)) return UNSET;
  return point.m_fActivation;
}

float NiActorManager::GetNextDeactivationTime(uint32_t id) {
  if (IsLayered(id)) {
    Seq* s = GetSequence(id);
    if (!s || s->GetState() == Seq::INACTIVE) {
      std::erase(m_kLayered, id);
      return UNSET;
    }
    if (s->GetState() == Seq::EASING_OUT && s->GetEndTime() > m_fCurrentTime)
      return s->GetEndTime();
    return UNSET;
  }
  if (id == m_uiCurrentID) {
    // Once the start has passed, nothing is predicted. A start equal to the present time still
    // counts, and m_kDelivered stops it from being reported twice.
    if (m_uiNextID != INVALID_SEQUENCE_ID && m_fTransitionStart >= m_fCurrentTime)
      return m_fTransitionStart;
    return UNSET;
  }
  if (m_uiNextID == INVALID_SEQUENCE_ID) return UNSET;
  // Without a chain nothing says when the arriving sequence will be left.
  if (id == m_uiNextID && !m_bChainActive) return UNSET;
  ChainPoint point;
  if (!WalkChain(id, point)) return UNSET;
  return point.m_fDeactivation;
}

float NiActorManager::GetNextTextKeyTime(uint32_t id, NiTextKeyMatcher* matcher) {
  if (!matcher) return UNSET;
  if (IsLayered(id)) {
    Seq* s = GetSequence(id);
    if (!s || s->GetState() == Seq::INACTIVE) {
      std::erase(m_kLayered, id);
      return UNSET;
    }
    float r = s->FindTimeOfNextKey(matcher, m_fCurrentTime);
    if (r == UNSET || r < m_fCurrentTime) return UNSET;
    // The layer will have faded out before it reaches this key.
    if (s->GetState() == Seq::EASING_OUT && r > s->GetEndTime()) return UNSET;
    return r;
  }
  if (id == m_uiCurrentID) {
    if (!m_pkCurrentSequence) return UNSET;
    float r = m_pkCurrentSequence->FindTimeOfNextKey(matcher, m_fCurrentTime);
    if (r == UNSET || r < m_fCurrentTime) return UNSET;
    // A key at the very end of the clip that is due now was reported already.
    if (r == m_fCurrentTime &&
        m_pkCurrentSequence->GetEndKeyTime() == m_pkCurrentSequence->FindKeyTime(matcher))
      return UNSET;
    // While a transition is set up, keys of the outgoing sequence count only up to its start,
    // where it is reported as deactivated.
    if (m_uiNextID == INVALID_SEQUENCE_ID || r <= m_fTransitionStart) return r;
    return UNSET;
  }
  if (m_uiNextID == INVALID_SEQUENCE_ID) return UNSET;
  if (id != m_uiNextID) {
    if (!m_bChainActive ||
        std::find(m_kChainIDs.begin(), m_kChainIDs.end(), id) == m_kChainIDs.end())
      return UNSET;
  }
  ChainPoint point;
  if (!WalkChain(id, point)) return UNSET;
  Seq* p = GetSequence(id);
  // The frequency is a divisor below.
  if (!p || p->GetFrequency() == 0.0f) return UNSET;
  float l = p->FindKeyTime(matcher);
  if (l == UNSET) return UNSET;
  // The member is left before it gets to this key.
  if (point.m_bMore && l > point.m_fHandOver) return UNSET;
  float m = l - point.m_fKeyTime;
  // A key before the entry point is reached after the wrap. Entered at 1.5 with a span of 2, a key
  // at 0.5 is 1.0 of key time away, which at frequency 2 is 0.5 seconds after activation.
  if (m < 0.0f) m += Span(p);
  return point.m_fActivation + m / p->GetFrequency();
}

const NiKFMFile::TextKeyPair* NiActorManager::ChooseTextKeyPair(uint32_t source,
                                                                const NiKFMFile::Transition* g,
                                                                float x, float& handOver) {
  Seq* s = GetSequence(source);
  // Null also when the first pair has no source key: such a blend does not wait for one.
  if (!s || !g || g->m_eType != NiKFMFile::BLEND || g->m_aTextKeyPairs.empty() ||
      !g->m_aTextKeyPairs.front().m_kSrcKey.Exists())
    return nullptr;
  float span = Span(s);
  float local = x;
  if (x > s->GetEndKeyTime()) {
    if (s->GetCycleType() == Seq::CLAMP || span <= 0.0f) return nullptr;
    // Brings a looping source's time back into one pass: for a clip from 0 to 2, an x of 5 becomes
    // 1. A clamped clip has no further pass and was turned away above.
    local = x - span * std::floor(x / span);
  }
  const NiKFMFile::TextKeyPair* best = nullptr;
  float bestGap = 0.0f;
  for (const NiKFMFile::TextKeyPair& pair : g->m_aTextKeyPairs) {
    // A source key the clip lacks is never chosen.
    float key = pair.m_kSrcKey.Exists() ? s->GetKeyTime(pair.m_kSrcKey) : UNSET;
    if (key == UNSET) continue;
    float gap = key - local;
    // The key has gone by in this pass, so the next one counts: at 1.5 in a span of 2, a key at
    // 0.5 is 1.0 away.
    if (gap < 0.0f) gap += span;
    if (!best || gap < bestGap) {
      best = &pair;
      bestGap = gap;
    }
  }
  // Reported on the scale of x, not wrapped into the clip. It is left untouched when no pair fits,
  // so the caller must set a default first.
  if (best) handOver = x + bestGap;
  return best;
}

bool NiActorManager::ComputeTransitionTiming(uint32_t source, uint32_t destination,
                                             const NiKFMFile::Transition* g, float a, float b,
                                             TransitionTiming& timing, uint32_t depth) {
  Seq* S = GetSequence(source);
  Seq* D = GetSequence(destination);
  // The depth limit ends chains that lead back into themselves.
  if (!S || !D || !g || depth > kMaxDepth) return false;
  float sf = S->GetFrequency();
  float df = D->GetFrequency();
  if (sf == 0.0f || df == 0.0f) return false;
  const NiFixedString start("start");
  // A pair that names no key falls back to "start".
  auto keyOr = [&](const NiFixedString& key) { return key.Exists() ? key : start; };
  switch (g->m_eType) {
    case NiKFMFile::BLEND: {
      const auto& pairs = g->m_aTextKeyPairs;
      if (pairs.empty() || (pairs.size() == 1 && !pairs[0].m_kSrcKey.Exists())) {
        timing.m_fDestinationKeyTime =
            D->GetKeyTime(pairs.empty() ? start : keyOr(pairs[0].m_kDesKey));
        // Seconds from entering the source at a until the transition is over. With a = 0.2, b =
        // 1.2, frequency 2 and a 0.3 second blend that is 0.5 + 0.3 = 0.8.
        timing.m_fEndOffset = (b - a) / sf + g->m_fDuration;
        timing.m_fHandOverKeyTime = b;
        return true;
      }
      // Stays at b when no pair is found. Otherwise it counts on past the clip's end, so the
      // offset below includes the wait for a later loop, whereas m_fHandOverKeyTime is the key's
      // own time in the clip.
      float k = b;
      const NiKFMFile::TextKeyPair* pair = ChooseTextKeyPair(source, g, b, k);
      timing.m_pkPair = pair;
      if (pair) {
        timing.m_fHandOverKeyTime = S->GetKeyTime(keyOr(pair->m_kSrcKey));
        timing.m_fDestinationKeyTime = D->GetKeyTime(keyOr(pair->m_kDesKey));
      } else {
        timing.m_fHandOverKeyTime = S->GetEndKeyTime();
        timing.m_fDestinationKeyTime = D->GetBeginKeyTime();
      }
      timing.m_fEndOffset = (k - a) / sf + g->m_fDuration;
      return true;
    }
    case NiKFMFile::MORPH: {
      timing.m_fHandOverKeyTime = b;
      timing.m_fEndOffset = (b - a) / sf + g->m_fDuration;
      float m = D->MapMorphTime(S, b / sf);
      float span = Span(D);
      float d = g->m_fDuration == -1.0f ? span - a : g->m_fDuration * df;
      // A destination that would run past its end is brought back by whole spans: from 0 to 2,
      // starting at 1.5 and advancing 1.0, it lands on 0.5.
      if (D->GetEndKeyTime() - m >= d)
        timing.m_fDestinationKeyTime = m + d;
      else if (span > 0.0f)
        timing.m_fDestinationKeyTime =
            m + d - std::ceil((m + d - D->GetEndKeyTime()) / span) * span;
      else
        timing.m_fDestinationKeyTime = D->GetEndKeyTime();
      return true;
    }
    case NiKFMFile::CROSSFADE: {
      timing.m_fHandOverKeyTime = b;
      timing.m_fEndOffset = (b - a) / sf + g->m_fDuration;
      float d = g->m_fDuration * df;
      float span = Span(D);
      // The destination advances d of key time during the fade. If that is more than its span, a
      // clamped clip stops at the span and a looping one wraps: d = 5 with a span of 2 leaves 1.
      if (span >= d)
        timing.m_fDestinationKeyTime = d;
      else if (D->GetCycleType() == Seq::CLAMP || span <= 0.0f)
        timing.m_fDestinationKeyTime = span;
      else
        timing.m_fDestinationKeyTime = d - (std::ceil(d / span) - 1.0f) * span;
      return true;
    }
    case NiKFMFile::CHAIN: {
      float keyTime = S->GetBeginKeyTime();
      // keyTime and running are handed to MakeChainStepTiming by reference and carry the entry key
      // time and elapsed seconds from hop to hop.
      float running = 0.0f;
      uint32_t p = source;
      float c = b;
      for (const NiKFMFile::ChainStep& step : g->m_aChainInfo) {
        ChainStepTiming hop;
        if (!MakeChainStepTiming(p, step.m_uiSequenceID, c, keyTime, running, hop, depth + 1))
          return false;
        timing.m_aHops.push_back(hop);
        p = step.m_uiSequenceID;
        Seq* M = GetSequence(p);
        if (!M) return false;
        // How long this member plays, in key time counted from its entry; the next call adds
        // keyTime to it.
        c = step.m_fDuration == -1.0f ? Span(M) - keyTime : step.m_fDuration * M->GetFrequency();
      }
      ChainStepTiming last;
      if (!MakeChainStepTiming(p, destination, c, keyTime, running, last, depth + 1)) return false;
      timing.m_aHops.push_back(last);
      Seq* P = GetSequence(p);
      if (!P || P->GetFrequency() == 0.0f) return false;
      timing.m_fChainTime = D->GetEndKeyTime() / df - keyTime / P->GetFrequency() + running;
      return true;
    }
    default:
      return false;
  }
}

bool NiActorManager::MakeChainStepTiming(uint32_t source, uint32_t destination, float value,
                                         float& keyTime, float& runningTime, ChainStepTiming& hop,
                                         uint32_t depth) {
  Seq* S = GetSequence(source);
  Seq* D = GetSequence(destination);
  const NiKFMFile::Transition* r =
      m_spKFMFile ? m_spKFMFile->GetTransition(source, destination) : nullptr;
  if (!S || !D || !r) return false;
  // Turns the length played into the key time of leaving: 0.5 after an entry at 0.2 gives 0.7.
  // With -1 the member plays to its end, but never to a point before its entry.
  float c = value != -1.0f ? value + keyTime : std::max(S->GetEndKeyTime(), keyTime);
  TransitionTiming timing;
  if (!ComputeTransitionTiming(source, destination, r, keyTime, c, timing, depth)) return false;
  hop.m_fBegin = runningTime;
  hop.m_fSourceKeyTime = keyTime;
  hop.m_fTransitionEnd = runningTime + timing.m_fEndOffset;
  // Worked back from the end, since the offset already includes the wait for a source key.
  hop.m_fTransitionStart = hop.m_fTransitionEnd - r->m_fDuration;
  hop.m_pkTransition = r;
  hop.m_uiSourceID = source;
  hop.m_uiDestinationID = destination;
  hop.m_kSourceName = S->GetName();
  hop.m_kDestinationName = D->GetName();
  runningTime += timing.m_fEndOffset;
  // Read for the hop record above before being overwritten; from here on it is the entry point of
  // the destination, which is the source of the next hop.
  keyTime = timing.m_fDestinationKeyTime;
  return true;
}
