/*
 * Lets a playing node act on another node: offer it as the next one, merge its tracks into a
 * controller, or run it in a nested controller. Bind gives the parent from which Resolve looks up
 * the path text, while SetTarget puts a node in directly and may adopt it. During play most kinds
 * ask Choose for the target's playable node in the current context. Start resets the run state,
 * Update returns false once the track is done, and End makes the offer or undoes the merge.
 */
#include "acttree/controller/node_reference_tracks.h"

#include "platform/crand.h"
#include <string>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "services/ped_service.h"
#include "services/story_service.h"

namespace {
TypeIdSlot g_interfaceType;
TypeIdSlot g_referenceType;
TypeIdSlot g_spawnType;
TypeIdSlot g_nisType;
}  // namespace

TypeId INodeReferenceTrack::GetTypeId() { return g_interfaceType.Get(); }
bool INodeReferenceTrack::IsA(TypeId t) const { return t == GetTypeId() || Track::IsA(t); }

TypeId NodeReferenceTrack::GetTypeId() { return g_referenceType.Get(); }
bool NodeReferenceTrack::IsA(TypeId t) const {
  return t == GetTypeId() || INodeReferenceTrack::IsA(t);
}

// Without a parent or a path the present target is kept, so a node given through SetTarget still
// counts as resolved. Before a lookup the old target is let go, because the pointer to it is about
// to be overwritten.
bool NodeReferenceTrack::Resolve() {
  const char* path = PathText();
  if (m_parent && path) {
    LetGoOfAdopted();
    m_target = FindActionNode(path, m_parent);
  }
  return m_target != nullptr;
}

// An adopted target outlives the track or its adoption: it climbs to the
// track's parent rather than into freed memory.
void NodeReferenceTrack::LetGoOfAdopted() {
  // A target that has since been moved under another parent is left where it is.
  if (m_adopted && m_target && m_target->GetParent(-1) == &m_reference)
    m_target->SetParent(m_parent);
  m_adopted = false;
}

NodeReferenceTrack::~NodeReferenceTrack() { LetGoOfAdopted(); }

// The order matters: letting go reads m_target. The parent is kept, so a later Resolve can find
// the node again.
void NodeReferenceTrack::Unbind() {
  LetGoOfAdopted();
  m_target = nullptr;
}

void NodeReferenceTrack::Bind(ActionNode* parent) {
  m_parent = parent;
  m_reference.SetParent(parent);
}

// The old target is released first, while m_target still points at it. A null node does not count
// as adopted.
void NodeReferenceTrack::SetTarget(ActionNode* node, bool adopt) {
  LetGoOfAdopted();
  m_target = node;
  m_adopted = adopt && node;
  m_reference.BindTarget(node, -1, adopt);
}

ActionNode* NodeReferenceTrack::Choose(ActionContext* context) const {
  return m_target ? m_target->SelectPlayable(context) : nullptr;
}

// --- Sequence -------------------------------------------------------------------------

bool SequenceTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// The choice is made here and not in Start, so it follows the context as it stands when the node
// ends.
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
    // An end time of 2 makes the track hold: it keeps running and End removes the merged tracks. A
    // negative one is open, so the first Update returns false and End leaves them with the
    // controller.
    m_holds = EndTime() >= 0.0f;
    context->Controller->QueueNodeTracks(m_chosen);
  }
  return true;
}

bool ExecuteTrack::Update(float dt) {
  // The tracks queued in Start are given their chance to start once, in the first Update. Later
  // calls only report whether the track holds.
  if (!m_started) {
    m_started = true;
    if (m_context && m_context->Controller)
      m_context->Controller->StartDueTracks(dt, m_context->Controller->Finishing != 0);
  }
  return m_holds;
}

// The controller finds the merged tracks by their templates, so the chosen node must be the same
// one that Start queued.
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

// The depth goes back to 0 before selection, so each replay starts from the root like the first
// play.
void SpawnTrack::PlayRootChoice() {
  if (!m_nestedContext.RootNode) return;
  m_nestedContext.TreeDepth = 0;
  m_nested.PlayNode(m_nestedContext.RootNode->SelectPlayable(&m_nestedContext));
}

bool SpawnTrack::Start(ActionContext* context) {
  m_context = context;
  // Raised before the copy below, so the nested context carries the new count too. End lowers it
  // again on the parent.
  if (context && Transparent()) ++context->TransparentChildren;
  // A snapshot: later changes to the owner's context are not followed. It replaces the whole
  // nested context, so the parent link, the binding and the root must be set after it.
  if (context) m_nestedContext = *context;
  m_nestedContext.ParentContext = context;
  m_nested.BindContext(&m_nestedContext);
  m_nestedContext.SetRootNode(m_target);
  PlayRootChoice();
  // Runs one tiny step now, so the nested node does not wait for the owner's next update.
  if (UpdateAtStart()) Update(0.0001f);
  return true;
}

// Without repeat, the call in which the nested node finishes still returns true and the next one
// returns false. With repeat the root's choice is played again and the track does not end by
// itself.
bool SpawnTrack::Update(float dt) {
  if (m_nested.CurrentNode) {
    if (!m_nested.Update(dt) && !m_nested.CurrentNode && Repeat()) PlayRootChoice();
    // With zero time, this lets the due tracks of a node just replayed start within the same
    // update.
    m_nested.StartDueTracks(0.0f, false);
    return true;
  }
  if (!Repeat()) return false;
  PlayRootChoice();
  m_nested.Update(dt);
  return true;
}

bool SpawnTrack::End() {
  // Read before the link is cleared below, since the count to lower lives in the parent.
  ActionContext* parent = m_nestedContext.ParentContext;
  if (Transparent() && parent && parent->TransparentChildren > 0) --parent->TransparentChildren;
  // Cut before finishing, so the nested context has no parent while its tracks are wound up.
  m_nestedContext.ParentContext = nullptr;
  m_nested.FinishAndClear(0.0001f);
  m_nested.Stop();
  return true;
}

// --- Play -----------------------------------------------------------------------------

PlayTrack::PlayTrack() : NodeReferenceTrack(sizeof(PlayTrackImage)) {
  Image().Set<uint8_t>(offsetof(PlayTrackImage, merge), 1);
  Image().Set<uint8_t>(offsetof(PlayTrackImage, continuous), 1);
}

bool PlayTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool PlayTrack::Update(float) {
  // No target ends the track at once. Otherwise the choice is made anew on each update, so a
  // continuous play follows changes in the context.
  if (!m_target) return false;
  // The owner ped's own context; an owner that is not a ped plays in its own.
  ActionContext* own = m_context;
  if (m_context && m_context->Ped)
    if (ActionContext* c = svc::Peds().PedContext(m_context->Ped)) own = c;
  ActionNode* chosen = Choose(own);
  if (chosen && own && own->Controller) {
    // Merging adds tracks beside the playing node, while the other branch plays the chosen node
    // itself.
    if (Image().Get<uint8_t>(offsetof(PlayTrackImage, merge)))
      own->Controller->AddNodeTracks(chosen);
    else
      own->Controller->PlayNode(chosen);
  }
  return Image().Get<uint8_t>(offsetof(PlayTrackImage, continuous)) != 0;
}

// --- Opportunity ----------------------------------------------------------------------

OpportunityTrack::OpportunityTrack(uint32_t objectSize) : NodeReferenceTrack(objectSize) {
  Image().Set<float>(offsetof(OpportunityTrackImage, expireTime), -1.0f);
}

// A list set in code wins over the one in the template's body. Null means there are no conditions,
// which Watch treats as passed.
ConditionList* OpportunityTrack::List() const {
  if (m_list) return m_list;
  const TreeBody* body = Template().body;
  return body ? body->ConditionListAt(
                    Image().Get<uint32_t>(offsetof(OpportunityTrackImage, conditionList)))
              : nullptr;
}

int OpportunityTrack::GetConditionCount() const {
  const ConditionList* l = List();
  return l ? l->Count() : 0;
}

Condition* OpportunityTrack::GetCondition(int i) const {
  const ConditionList* l = List();
  return l ? l->Get(i) : nullptr;
}

// Only an unset expire time, exactly -1, takes the value. SetExpireTime(2) makes both times 2; a
// following SetExpireTime(3) leaves the expire time at 2 and opens the end time to -1.
void OpportunityTrack::SetExpireTime(float t) {
  if (ExpireTime() == -1.0f) {
    SetEndTime(t);
    Image().Set<float>(offsetof(OpportunityTrackImage, expireTime), t);
  } else {
    SetEndTime(-1.0f);
  }
}

// Time comes from the controller, not from this track's start. Without a controller it stays 0, so
// a positive expire time is not reached.
float OpportunityTrack::Elapsed() const {
  return m_context && m_context->Controller ? m_context->Controller->Elapsed : 0.0f;
}

// An expire time of 2 is over at exactly 2.0 here, while Watch goes on until it is exceeded. 0 is
// over at once here but means no expiry in Watch.
bool OpportunityTrack::BeforeExpiry() const {
  const float expire = ExpireTime();
  return expire < 0.0f || Elapsed() < expire;
}

bool OpportunityTrack::Start(ActionContext* context) {
  m_context = context;
  m_chosen = nullptr;
  m_taken = false;
  Image().Set<uint8_t>(offsetof(OpportunityTrackImage, runByte), 0);
  return true;
}

// Returns false when the track should end. Taking the node only records it; End makes the offer,
// so a switch time can delay the interruption.
bool OpportunityTrack::Watch(float switchTime) {
  const int32_t interval = Image().Get<int32_t>(offsetof(OpportunityTrackImage, interval));
  if (interval > 1) {
    bool due = false;
    // The frame counter decides when there is no ped or the ped service gives no slice: an
    // interval of 4 is due on frames 0, 4, 8 and so on.
    if (!m_context || !m_context->Ped || !svc::Peds().PedFrameSlice(m_context->Ped, interval, &due))
      due = CFrameTimer::m_frameCounter % static_cast<uint32_t>(interval) == 0;
    // Also skips the time checks below, so with an interval the track can end some frames late.
    if (!due) return true;
  }
  if (!m_taken) {
    const ConditionList* l = List();
    if (!l || l->Evaluate(m_context)) {
      if (m_target) {
        ActionNode* chosen = Choose(m_context);
        const bool allowCurrent =
            Image().Get<uint8_t>(offsetof(OpportunityTrackImage, allowCurrent)) != 0;
        ActionNode* current =
            m_context && m_context->Controller ? m_context->Controller->CurrentNode : nullptr;
        // The node already playing is refused unless allowed, so it does not interrupt itself.
        // Nothing is taken then, and the next due update tests again.
        if (chosen && (chosen != current || allowCurrent)) {
          m_chosen = chosen;
          m_taken = true;
        }
      } else {
        const char* path = PathText();
        // A path without a target has not been resolved and is not taken. With no path at all the
        // opportunity is taken with a null choice.
        if (!path || !*path) m_taken = true;
      }
    }
  }
  const float e = Elapsed();
  // Once taken, the expire time no longer counts. A switch time of 1.5 ends the track from 1.5 on,
  // 0 ends it at once, and a negative one leaves it running.
  if (m_taken) return !(switchTime >= 0.0f && e >= switchTime);
  const float expire = ExpireTime();
  return !(expire > 0.0f && e > expire);
}

bool OpportunityTrack::Update(float) {
  return Watch(Image().Get<float>(offsetof(OpportunityTrackImage, switchTime)));
}

bool OpportunityTrack::End() {
  // Tests m_taken and not m_chosen, so a taken opportunity without a path offers null.
  if (m_taken && m_context && m_context->Controller)
    m_context->Controller->OfferNextNode(
        m_chosen, Image().Get<int32_t>(offsetof(OpportunityTrackImage, priority)), true);
  return true;
}

namespace {
PedActionRequests* OwnerRequests(ActionContext* c) {
  return c && c->Ped ? svc::Peds().ActionRequests(c->Ped) : nullptr;
}
}  // namespace

OpportunityStruggleTrack::OpportunityStruggleTrack()
    : OpportunityTrack(sizeof(OpportunityStruggleTrackImage)) {
  Image().Set<int32_t>(offsetof(OpportunityStruggleTrackImage, slot), 3);
  Image().Set<int32_t>(offsetof(OpportunityStruggleTrackImage, required), 3);
}

bool OpportunityStruggleTrack::Start(ActionContext* context) {
  // The count lives in the image, so it must be cleared or a second run would begin with the old
  // presses.
  Image().Set<int32_t>(offsetof(OpportunityStruggleTrackImage, counted), 0);
  return OpportunityTrack::Start(context);
}

// Adds at most one press per update. With 3 required, the third press reaches the condition test
// in the same update, and the count stays there, so later updates go on testing. Until then only
// the expire time can end the track.
bool OpportunityStruggleTrack::Update(float dt) {
  int32_t counted = Image().Get<int32_t>(offsetof(OpportunityStruggleTrackImage, counted));
  if (!Image().Get<uint8_t>(offsetof(OpportunityStruggleTrackImage, countingOff))) {
    PedActionRequests* r = OwnerRequests(m_context);
    if (r && r->IsActionRequestPressed(
                 Image().Get<int32_t>(offsetof(OpportunityStruggleTrackImage, slot))))
      Image().Set<int32_t>(offsetof(OpportunityStruggleTrackImage, counted), ++counted);
  }
  if (counted >= Image().Get<int32_t>(offsetof(OpportunityStruggleTrackImage, required)))
    return OpportunityTrack::Update(dt);
  return BeforeExpiry();
}

OpportunityElseActionTrack::OpportunityElseActionTrack()
    : OpportunityTrack(sizeof(OpportunityElseActionTrackImage)) {
  Image().Set<int32_t>(offsetof(OpportunityElseActionTrackImage, slot), 3);
  Image().Set<int32_t>(offsetof(OpportunityElseActionTrackImage, kind), 1);
}

bool OpportunityElseActionTrack::Update(float dt) {
  // The base result is dropped: a chosen node ends the track at once, whatever the switch time,
  // and otherwise BeforeExpiry decides.
  OpportunityTrack::Update(dt);
  if (m_chosen) return false;
  if (PedActionRequests* r = OwnerRequests(m_context))
    r->SetActionRequest(Image().Get<int32_t>(offsetof(OpportunityElseActionTrackImage, slot)),
                        Image().Get<int32_t>(offsetof(OpportunityElseActionTrackImage, kind)),
                        0.0f);
  return BeforeExpiry();
}

OpportunityRandomLatchTrack::OpportunityRandomLatchTrack()
    : OpportunityTrack(sizeof(OpportunityRandomLatchTrackImage)) {
  Image().Set<float>(offsetof(OpportunityRandomLatchTrackImage, maximumSwitch), -1.0f);
}

bool OpportunityRandomLatchTrack::Start(ActionContext* context) {
  const float lo = Image().Get<float>(offsetof(OpportunityRandomLatchTrackImage, minimumSwitch));
  const float hi = Image().Get<float>(offsetof(OpportunityRandomLatchTrackImage, maximumSwitch));
  const float r = static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax);
  // Drawn once per run and stored, so each update compares with the same time. With bounds 1 and 3
  // and r at 0.25 it is 1 + 0.25 * 2 = 1.5.
  Image().Set<float>(offsetof(OpportunityRandomLatchTrackImage, drawnSwitch), lo + r * (hi - lo));
  return OpportunityTrack::Start(context);
}

// Replaces the base Update so that the drawn time is used in place of the fixed switch time.
bool OpportunityRandomLatchTrack::Update(float) {
  return Watch(Image().Get<float>(offsetof(OpportunityRandomLatchTrackImage, drawnSwitch)));
}

// --- PlayOnTarget ---------------------------------------------------------------------

TargetPlayTrack::TargetPlayTrack() : NodeReferenceTrack(sizeof(PlayOnTargetTrackImage)) {
  Image().Set<uint8_t>(offsetof(PlayOnTargetTrackImage, withSound), 1);
}

// A missing target fails the start. A missing ped, partner or controller does not: the track then
// runs without handing the node over.
bool TargetPlayTrack::Start(ActionContext* context) {
  m_context = context;
  if (!m_target) return false;
  if (!context || !context->Ped) return true;
  CPed* partner = svc::Peds().GrapplePartner(context->Ped);
  if (!partner) return true;
  svc::Peds().TakeGrappleLead(
      partner, true, Image().Get<uint8_t>(offsetof(PlayOnTargetTrackImage, withSound)) != 0);
  ActionContext* theirs = svc::Peds().PedContext(partner);
  if (!theirs || !theirs->Controller) return true;
  const HashID key = context->CurrentTreeKey();
  // The partner needs the owner's tree as its current one before it gets the node. Comparing first
  // avoids pushing a tree that is already on top.
  if (theirs->CurrentTreeKey() != key) theirs->PushTree(key);
  if (Image().Get<uint8_t>(offsetof(PlayOnTargetTrackImage, merge))) {
    theirs->Controller->RequestNodeTracks(m_target);
  } else {
    // Requests the node itself, then starts its due tracks with zero time instead of waiting for
    // the partner's next update.
    theirs->Controller->RequestNode(m_target);
    theirs->Controller->StartDueTracks(0.0f, false);
  }
  return true;
}

// --- ExecuteDoor ----------------------------------------------------------------------

bool ExecuteDoorTrack::Start(ActionContext* context) {
  m_context = context;
  m_chosen = nullptr;
  m_started = false;
  m_holds = false;
  HashID doorKey = 0;
  // Without a ped or a door key nothing is chosen and the track does not hold, so its first Update
  // returns false.
  if (!context || !context->Ped || !svc::Peds().DoorActionKey(context->Ped, &doorKey)) return true;
  const HashID door = ComputeNameHash("Door");
  const HashID cameras = ComputeNameHash("Door_Cameras");
  // The door's own entry is tried first, and "Default" under the same path serves doors that have
  // none.
  ActionNode* node = FindNodeByHashIDPath(HashIDPath{door, door, cameras, doorKey}, nullptr);
  if (!node)
    node =
        FindNodeByHashIDPath(HashIDPath{door, door, cameras, ComputeNameHash("Default")}, nullptr);
  if (!node) return true;
  m_chosen = node->SelectPlayable(context);
  if (m_chosen && context->Controller) {
    // The same rule as in ExecuteTrack: with an end time of 0 or more, End takes the merged tracks
    // out again; with a negative one they stay.
    m_holds = EndTime() >= 0.0f;
    context->Controller->QueueNodeTracks(m_chosen);
  }
  return true;
}

bool ExecuteDoorTrack::Update(float dt) {
  if (!m_started) {
    m_started = true;
    if (m_context && m_context->Controller)
      m_context->Controller->StartDueTracks(dt, m_context->Controller->Finishing != 0);
  }
  return m_holds;
}

bool ExecuteDoorTrack::End() {
  if (!m_chosen || !m_holds || !m_context || !m_context->Controller) return true;
  const int n = m_chosen->GetTrackCount();
  for (int i = 0; i < n; ++i)
    m_context->Controller->EndTrackOfTemplate(m_chosen->GetTrackTemplate(i));
  return true;
}

// --- NISobject ------------------------------------------------------------------------

NISobjectTrack::NISobjectTrack() : NodeReferenceTrack(sizeof(NISobjectTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  m_nested.BindContext(&m_nestedContext);
}

// As in SpawnTrack, nested tracks still present are dropped without being ended.
NISobjectTrack::~NISobjectTrack() { m_nested.ClearTracks(); }

TypeId NISobjectTrack::GetTypeId() { return g_nisType.Get(); }
bool NISobjectTrack::IsA(TypeId t) const { return t == GetTypeId() || NodeReferenceTrack::IsA(t); }

bool NISobjectTrack::Start(ActionContext* context) {
  m_context = context;
  // The copy comes first, because the binding, model and root set below would be lost under it.
  if (context) m_nestedContext = *context;
  m_nested.BindContext(&m_nestedContext);
  const char* name = TextField(offsetof(NISobjectTrackImage, objectName));
  if (name) {
    const HashID plain = ComputeNameHash(name);
    // Both spellings are passed on, for example "Chair" and "Chair_W". If no model is found, the
    // one copied from the owner's context stays.
    const HashID winter = ComputeNameHash((std::string(name) + "_W").c_str());
    if (void* model = svc::Story().CutsceneObjectModel(plain, winter))
      m_nestedContext.Model = model;
  }
  m_nestedContext.SetRootNode(m_target);
  if (m_nestedContext.RootNode) {
    m_nestedContext.TreeDepth = 0;
    m_nested.PlayNode(m_nestedContext.RootNode->SelectPlayable(&m_nestedContext));
  }
  return true;
}

// There is no repeat here: the update in which the nested node finishes returns true, and the next
// one returns false.
bool NISobjectTrack::Update(float dt) {
  if (!m_nested.CurrentNode) return false;
  m_nested.Update(dt);
  return true;
}

bool NISobjectTrack::End() {
  m_nested.FinishAndClear(0.0001f);
  m_nested.Stop();
  return true;
}
