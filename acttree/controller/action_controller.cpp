/*
 * Moves tracks through two lists: creating a node's tracks fills PendingTracks, a track that is
 * due passes to ActiveTracks, and one that is over is unlinked, ended and deleted. Update drives a
 * frame in a fixed order: expired tracks end, due ones start, the active ones are updated, and
 * then the node either goes on or is finished and followed by the requested one. Track callbacks
 * may call back into the controller, so Update, FinishNode and Stop raise InUpdate around them,
 * which turns play and stop requests into flags handled later. Ending a track runs its End;
 * clearing the lists only deletes.
 */
#include "acttree/controller/action_controller.h"

#include "platform/crand.h"

#include "acttree/controller/node_reference_tracks.h"
#include "acttree/core/track.h"
#include "acttree/nodes/action_node.h"

// --- TrackList ------------------------------------------------------------------------

// Called once the list has changed. The kind's number can change (the kinds
// registered again): the count is then taken again from the whole list.
void TrackList::CountSpawn(Track* t, int32_t step) {
  const TypeId kind = SpawnTrack::GetTypeId();
  if (kind == spawnsKind) {
    if (t->IsKind(kind)) spawns += step;
    return;
  }
  // After a change of number, the full recount already includes this change to the list, so step
  // is not applied on top.
  spawnsKind = kind;
  spawns = 0;
  for (const Track* at = head; at; at = at->next)
    if (at->IsKind(kind)) ++spawns;
}

void TrackList::Append(Track* t) {
  t->next = nullptr;
  if (tail)
    tail->next = t;
  else
    head = t;
  tail = t;
  ++count;
  CountSpawn(t, 1);
}

// previousKnown is separate from previous because a null predecessor is a real answer: it says t
// is the head. Without it the list is searched, and a track that is not in it leaves list and
// counts alone.
void TrackList::Unlink(Track* t, Track* previous, bool previousKnown) {
  if (!previousKnown) {
    previous = nullptr;
    Track* at = head;
    while (at && at != t) {
      previous = at;
      at = at->next;
    }
    if (!at) return;
  }
  if (previous)
    previous->next = t->next;
  else
    head = t->next;
  if (tail == t) tail = previous;
  t->next = nullptr;
  --count;
  CountSpawn(t, -1);
}

Track* TrackList::PopFront() {
  Track* t = head;
  if (t) Unlink(t, nullptr, true);
  return t;
}

// --- ActionController -----------------------------------------------------------------

ActionController::~ActionController() { DestroyLists(); }

void ActionController::BindContext(ActionContext* context) {
  Context = context;
  if (context) context->Controller = this;
}

void ActionController::DeletePendingTracks() {
  while (Track* t = PendingTracks.PopFront()) delete t;
}

void ActionController::DeleteActiveTracks() {
  while (Track* t = ActiveTracks.PopFront()) delete t;
}

void ActionController::DestroyLists() {
  DeletePendingTracks();
  DeleteActiveTracks();
}

void ActionController::EndActiveTracks() {
  // Each track leaves the list before its End runs, so an End that walks or changes the list does
  // not meet it.
  while (Track* t = ActiveTracks.PopFront()) {
    t->End();
    delete t;
  }
}

bool ActionController::Update(float dt) {
  if (!CurrentNode) return false;
  InUpdate = 1;
  // The two steps use different times: a track expires against Elapsed, the time at the start of
  // the frame, but starts against Elapsed + dt. At 0.5 with dt 0.25, a start time of 0.75 is due
  // now, while an end time of 0.75 waits for the next frame.
  EndExpiredTracks(dt);
  StartDueTracks(dt, false);
  const bool keep = UpdateActiveTracks(dt);
  InUpdate = 0;
  if (keep && !RequestPending && !StopDeferred) {
    Elapsed += dt;
    return true;
  }
  EndNodeAtUpdateEnd(dt);
  return false;
}

void ActionController::EndNodeAtUpdateEnd(float dt) {
  RequestPending = 0;
  FinishNode(dt);
  DestroyLists();
  Elapsed = 0.0f;
  CurrentNode = nullptr;
  Finishing = 0;
  if (StopDeferred) {
    Stop();
    // Cleared after Stop, because an End run inside Stop can defer another stop, which is thereby
    // settled. Stop has also dropped RequestedNode, so a stop wins over a request from the same
    // update.
    StopDeferred = 0;
  }
  if (RequestedNode) RequestNode(RequestedNode);
}

void ActionController::StartDueTracks(float dt, bool force) {
  if (StartingTracks) return;
  StartingTracks = 1;
  const uint8_t wasInUpdate = InUpdate;
  InUpdate = 1;
  Track* previous = nullptr;
  Track* t = PendingTracks.head;
  while (t) {
    // Saved first because Unlink and Append both overwrite t->next.
    Track* following = t->next;
    const float start = t->StartTime();
    // A negative start time means the track starts only when forced, which FinishNode does; with
    // force, tracks already due start too.
    const bool due = (force && start < 0.0f) || (start >= 0.0f && start <= Elapsed + dt);
    if (due) {
      PendingTracks.Unlink(t, previous, true);
      ActiveTracks.Append(t);
      t->Start(Context);
    } else {
      previous = t;
    }
    t = following;
  }
  InUpdate = wasInUpdate;
  StartingTracks = 0;
}

// Where a walk goes on after ending a track: an End may end other tracks of
// the list (an execute removes its merged tracks), so the place is found again
// from the number of tracks kept so far instead of from a saved link.
Track* ActionController::ResumeAfter(int32_t* kept, Track** previous) {
  // With A, B, C, D active and C just ended, kept is 2: index 1 gives B as the predecessor and the
  // walk goes on at D.
  if (*kept > ActiveTracks.count) *kept = ActiveTracks.count;
  *previous = *kept > 0 ? GetActiveTrack(*kept - 1) : nullptr;
  return *previous ? (*previous)->next : ActiveTracks.head;
}

void ActionController::EndExpiredTracks(float dt) {
  Track* previous = nullptr;
  int32_t kept = 0;
  Track* t = ActiveTracks.head;
  while (t) {
    const float end = t->EndTime();
    if (end >= 0.0f && end <= Elapsed) {
      // An expired track gets one last Update before End. A track with a negative end time does
      // not expire.
      t->Update(dt);
      ActiveTracks.Unlink(t);
      t->End();
      delete t;
      t = ResumeAfter(&kept, &previous);
    } else {
      previous = t;
      ++kept;
      t = t->next;
    }
  }
}

bool ActionController::UpdateActiveTracks(float dt) {
  // Only running tracks of the active list count, so a node whose tracks are all still pending, or
  // that has none, ends at this update.
  bool keep = false;
  Track* previous = nullptr;
  int32_t kept = 0;
  Track* t = ActiveTracks.head;
  while (t) {
    const float end = t->EndTime();
    const bool running = t->Update(dt);
    const bool expired = end >= 0.0f && end <= Elapsed;
    if (running && !expired) {
      if (t->KeepAlive()) keep = true;
      previous = t;
      ++kept;
      t = t->next;
    } else {
      ActiveTracks.Unlink(t);
      t->End();
      delete t;
      t = ResumeAfter(&kept, &previous);
    }
  }
  return keep;
}

// Gives the node its closing phase: running tracks end, then pending ones with a negative start
// time are started, updated once and ended. The context's random numbers are drawn first, so these
// callbacks already see the new ones. A node asked for meanwhile is stored, not played.
void ActionController::FinishNode(float dt) {
  if (Context)
    for (float& r : Context->Random)
      r = static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax);
  const uint8_t wasInUpdate = InUpdate;
  Finishing = 1;
  InUpdate = 1;
  EndActiveTracks();
  StartDueTracks(dt, true);
  UpdateActiveTracks(dt);
  EndActiveTracks();
  InUpdate = wasInUpdate;
  Finishing = 0;
}

void ActionController::PlayNode(ActionNode* node) {
  if (!node) return;
  if (InUpdate) {
    RequestedNode = node;
    RequestPending = 1;
    RequestPriority = 0;
    return;
  }
  FinishNode(0.0f);
  Elapsed = 0.0f;
  RequestPending = 0;
  // Cleared after FinishNode, so whatever the ending tracks asked for is dropped in favour of this
  // node.
  RequestedNode = nullptr;
  RequestPriority = -1;
  DestroyLists();
  CurrentNode = node;
  QueueNodeTracks(node);
}

void ActionController::RequestNode(ActionNode* node) {
  if (!node) return;
  if (InUpdate) {
    RequestedNode = node;
    RequestPending = 1;
    RequestPriority = 0;
    return;
  }
  if (node->IsA(ActionNodePlayable::GetTypeId())) {
    PlayNode(node);
    return;
  }
  // Nothing to play leaves everything as it was, an offered node included.
  if (ActionNode* chosen = node->SelectPlayable(Context)) PlayNode(chosen);
}

void ActionController::RequestNodeAdd(ActionNode* node) {
  if (!node) return;
  ActionNode* chosen =
      node->IsA(ActionNodePlayable::GetTypeId()) ? node : node->SelectPlayable(Context);
  // Adds to what is playing without touching CurrentNode; the tracks start at a later
  // StartDueTracks. Unlike RequestNodeTracks, it also queues tracks that are already active.
  if (chosen) QueueNodeTracks(chosen);
}

void ActionController::RequestNodeTracks(ActionNode* node) {
  if (!node) return;
  ActionNode* chosen =
      node->IsA(ActionNodePlayable::GetTypeId()) ? node : node->SelectPlayable(Context);
  if (chosen) AddNodeTracks(chosen);
}

void ActionController::QueueTrack(ActionNode* node, int32_t index, bool setTreeKey) {
  Track* t = node->CreateTrack(index);
  if (!t) return;
  if (t->IsA(INodeReferenceTrack::GetTypeId())) {
    if (setTreeKey && Context) CurrentTreeKey = static_cast<int32_t>(Context->CurrentTreeKey());
    auto* ref = static_cast<INodeReferenceTrack*>(t);
    ref->Bind(node);
    ref->Resolve();
  }
  PendingTracks.Append(t);
}

void ActionController::QueueNodeTracks(ActionNode* node) {
  if (!node) return;
  const int32_t n = node->GetTrackCount();
  for (int32_t i = 0; i < n; ++i) QueueTrack(node, i, true);
}

void ActionController::AddNodeTrack(int32_t index, ActionNode* node) {
  if (!node) return;
  const TrackTemplate* tmpl = node->GetTrackTemplate(index);
  if (!tmpl) return;
  // Body and offset together identify a template, so a track made from the same one is not added
  // again while it is active.
  for (Track* t = ActiveTracks.head; t; t = t->next)
    if (t->Template().body == tmpl->body && t->Template().offset == tmpl->offset) return;
  QueueTrack(node, index, false);
}

void ActionController::AddNodeTracks(ActionNode* node) {
  if (!node) return;
  const int32_t n = node->GetTrackCount();
  for (int32_t i = 0; i < n; ++i) AddNodeTrack(i, node);
}

int32_t ActionController::EndTrackOfTemplate(const TrackTemplate* tmpl) {
  if (!tmpl) return 0;
  Track* previous = nullptr;
  for (Track* t = ActiveTracks.head; t; previous = t, t = t->next) {
    if (t->Template().body == tmpl->body && t->Template().offset == tmpl->offset) {
      ActiveTracks.Unlink(t, previous, true);
      t->End();
      delete t;
      return 1;
    }
  }
  return 0;
}

void ActionController::OfferNextNode(ActionNode* node, int32_t priority, bool interrupt) {
  if (interrupt) RequestPending = 1;
  // The first of two equal offers is kept, and with nothing requested the priority must be at
  // least 0 to beat -1. An interrupting offer ends the node even if its own node loses here.
  const auto p = static_cast<int16_t>(priority);
  if (p > RequestPriority) {
    RequestedNode = node;
    RequestPriority = p;
  }
}

void ActionController::Stop() {
  if (InUpdate) {
    StopDeferred = 1;
    return;
  }
  // Raised so that a Stop or a request made by an End is deferred and does not re-enter; such a
  // request is then dropped by the lines below.
  InUpdate = 1;
  EndActiveTracks();
  InUpdate = 0;
  RequestedNode = nullptr;
  RequestPriority = -1;
  DestroyLists();
  Elapsed = 0.0f;
  CurrentNode = nullptr;
  Finishing = 0;
}

void ActionController::FinishAndClear(float dt) {
  RequestPending = 0;
  FinishNode(dt);
  DestroyLists();
  Elapsed = 0.0f;
  CurrentNode = nullptr;
  Finishing = 0;
}

void ActionController::Reset() {
  ClearTracks();
  Elapsed = 0.0f;
  CurrentNode = nullptr;
  Finishing = 0;
}

void ActionController::ClearTracks() {
  RequestedNode = nullptr;
  RequestPriority = -1;
  DestroyLists();
}

namespace {
int32_t TopTreeKey(const ActionContext* c) {
  return c ? static_cast<int32_t>(c->CurrentTreeKey()) : -1;
}
}  // namespace

bool ActionController::IsPlaying(HashID key, bool ancestors, bool nested) const {
  if (!CurrentNode) return false;
  if (CurrentNode->NameKey() == key) return true;
  if (ancestors && CurrentNode->HasAncestorNamed(&key, TopTreeKey(Context))) return true;
  if (nested && ActiveTracks.head) {
    const TypeId spawn = SpawnTrack::GetTypeId();
    if (!ActiveTracks.MayHoldSpawns(spawn)) return false;
    for (Track* t = ActiveTracks.head; t; t = t->next)
      if (t->IsKind(spawn) && static_cast<SpawnTrack*>(t)->Nested().IsPlaying(key, ancestors, true))
        return true;
  }
  return false;
}

bool ActionController::IsPlayingAny(const HashID* keys, int count, bool ancestors,
                                    bool nested) const {
  if (!CurrentNode) return false;
  for (int i = 0; i < count; ++i)
    if (CurrentNode->NameKey() == keys[i]) return true;
  if (ancestors && CurrentNode->HasAncestorNamedAny(keys, count, TopTreeKey(Context))) return true;
  if (nested && ActiveTracks.head) {
    const TypeId spawn = SpawnTrack::GetTypeId();
    if (!ActiveTracks.MayHoldSpawns(spawn)) return false;
    for (Track* t = ActiveTracks.head; t; t = t->next)
      if (t->IsKind(spawn) &&
          static_cast<SpawnTrack*>(t)->Nested().IsPlayingAny(keys, count, ancestors, true))
        return true;
  }
  return false;
}

bool ActionController::IsPlayingNode(const ActionNode* node, bool ancestors, bool nested) const {
  if (!CurrentNode || !node) return false;
  if (CurrentNode == node) return true;
  if (ancestors && CurrentNode->HasAncestor(node, TopTreeKey(Context))) return true;
  // TransparentChildren in the context opens the nested walk even when nested is false. The flag
  // is passed on unchanged, so each inner controller decides by its own context.
  if ((nested || (Context && Context->TransparentChildren > 0)) &&
      ActiveTracks.MayHoldSpawns(SpawnTrack::GetTypeId()))
    for (Track* t = ActiveTracks.head; t; t = t->next)
      if (t->IsKind(SpawnTrack::GetTypeId()) &&
          static_cast<SpawnTrack*>(t)->Nested().IsPlayingNode(node, ancestors, nested))
        return true;
  return false;
}

bool ActionController::IsPlayingName(const char* name, bool ancestors, bool nested) const {
  return IsPlaying(ComputeNameHash(name), ancestors, nested);
}

bool ActionController::IsPlayingPath(const char* path, bool ancestors) const {
  if (!CurrentNode) return false;
  // The path is resolved first and then compared as a node, so an unknown path counts as not
  // playing. Spawned controllers are not asked.
  ActionNode* node = FindActionNode(path, nullptr);
  if (!node) return false;
  if (node == CurrentNode) return true;
  return ancestors && CurrentNode->HasAncestor(node, TopTreeKey(Context));
}

Track* ActionController::GetActiveTrack(int32_t i) const {
  if (i < 0 || i >= ActiveTracks.count) return nullptr;
  Track* t = ActiveTracks.head;
  while (i-- > 0 && t) t = t->next;
  return t;
}
