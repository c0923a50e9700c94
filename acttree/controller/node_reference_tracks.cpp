#include "acttree/controller/node_reference_tracks.h"

#include "acttree/nodes/action_node.h"

namespace {
TypeIdSlot g_interfaceType;
TypeIdSlot g_referenceType;
TypeIdSlot g_spawnType;
}  // namespace

TypeId INodeReferenceTrack::GetTypeId() { return g_interfaceType.Get(); }
bool INodeReferenceTrack::IsA(TypeId t) const { return t == GetTypeId() || Track::IsA(t); }

TypeId NodeReferenceTrack::GetTypeId() { return g_referenceType.Get(); }
bool NodeReferenceTrack::IsA(TypeId t) const {
  return t == GetTypeId() || INodeReferenceTrack::IsA(t);
}

bool NodeReferenceTrack::Resolve() {
  const char* path = PathText();
  if (m_parent && path) m_target = FindActionNode(path, m_parent);
  return m_target != nullptr;
}

void NodeReferenceTrack::SetTarget(ActionNode* node, bool adopt) {
  m_target = node;
  if (adopt && node) m_parent = node;
}

ActionNode* NodeReferenceTrack::Choose(ActionContext* context) const {
  return m_target ? m_target->SelectPlayable(context) : nullptr;
}

// --- Sequence -------------------------------------------------------------------------

bool SequenceTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SequenceTrack::End() {
  if (!m_context || !m_context->Controller) return false;
  if (ActionNode* chosen = Choose(m_context))
    m_context->Controller->OfferNextNode(chosen, 0, false);
  return true;
}

// --- Execute --------------------------------------------------------------------------

bool ExecuteTrack::Start(ActionContext* context) {
  m_context = context;
  m_chosen = nullptr;
  m_started = false;
  m_holds = false;
  m_chosen = Choose(context);
  if (m_chosen && context && context->Controller) {
    m_holds = EndTime() >= 0.0f;
    context->Controller->QueueNodeTracks(m_chosen);
  }
  return true;
}

bool ExecuteTrack::Update(float dt) {
  if (!m_started) {
    m_started = true;
    if (m_context && m_context->Controller)
      m_context->Controller->StartDueTracks(dt, m_context->Controller->Finishing != 0);
  }
  return m_holds;
}

bool ExecuteTrack::End() {
  if (!m_chosen || !m_holds || !m_context || !m_context->Controller) return true;
  const int n = m_chosen->GetTrackCount();
  for (int i = 0; i < n; ++i)
    m_context->Controller->EndTrackOfTemplate(m_chosen->GetTrackTemplate(i));
  return true;
}

// --- Spawn ----------------------------------------------------------------------------

SpawnTrack::SpawnTrack() : NodeReferenceTrack(sizeof(SpawnTrackImage)) {
  Image().Set<uint8_t>(offsetof(SpawnTrackImage, updateAtStart), 1);
  m_nested.BindContext(&m_nestedContext);
}

// Dropping the track drops the nested tracks without ending them.
SpawnTrack::~SpawnTrack() { m_nested.ClearTracks(); }

TypeId SpawnTrack::GetTypeId() { return g_spawnType.Get(); }
bool SpawnTrack::IsA(TypeId t) const { return t == GetTypeId() || NodeReferenceTrack::IsA(t); }

void SpawnTrack::PlayRootChoice() {
  if (!m_nestedContext.RootNode) return;
  m_nestedContext.TreeDepth = 0;
  m_nested.PlayNode(m_nestedContext.RootNode->SelectPlayable(&m_nestedContext));
}

bool SpawnTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && Transparent()) ++context->TransparentChildren;
  if (context) m_nestedContext = *context;
  m_nestedContext.ParentContext = context;
  m_nestedContext.TransparentChildren = 0;
  m_nested.BindContext(&m_nestedContext);
  m_nestedContext.SetRootNode(m_target);
  PlayRootChoice();
  if (UpdateAtStart()) Update(0.0001f);
  return true;
}

bool SpawnTrack::Update(float dt) {
  if (m_nested.CurrentNode) {
    if (!m_nested.Update(dt) && !m_nested.CurrentNode && Repeat()) PlayRootChoice();
    m_nested.StartDueTracks(0.0f, false);
    return true;
  }
  if (!Repeat()) return false;
  PlayRootChoice();
  m_nested.Update(dt);
  return true;
}

bool SpawnTrack::End() {
  ActionContext* parent = m_nestedContext.ParentContext;
  if (Transparent() && parent && parent->TransparentChildren > 0) --parent->TransparentChildren;
  m_nestedContext.ParentContext = nullptr;
  m_nested.FinishAndClear(0.0001f);
  m_nested.Stop();
  return true;
}
