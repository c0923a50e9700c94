#pragma once
// Plays one action-tree node at a time for one owner: creates the node's
// tracks, starts each when its start time comes, updates the running ones,
// ends them when their end time passes and ends the node when no running
// track keeps it alive. Requests made from inside the controller's own update
// are deferred to the end of that update.
#include <cstdint>

#include "acttree/nodes/action_context.h"
#include "app/core/name_hash.h"

class ActionNode;
class Track;
struct TrackTemplate;

// Singly linked through Track::next; the controller owns every track in it.
struct TrackList {
  Track* head = nullptr;
  Track* tail = nullptr;
  int32_t count = 0;

  void Append(Track* t);
  // Unlinks t; `previous` is its predecessor when the caller knows it.
  void Unlink(Track* t, Track* previous = nullptr, bool previousKnown = false);
  Track* PopFront();
  // False only when no track of the list is a spawn track: the questions of
  // what plays nested skip their walk. Counted under the spawn kind's number
  // as it was when counting began; under another number it answers true.
  bool MayHoldSpawns(uint16_t spawnKind) const { return spawns > 0 || spawnsKind != spawnKind; }

 private:
  void CountSpawn(Track* t, int32_t step);
  int32_t spawns = 0;
  uint16_t spawnsKind = 0;
};

class ActionController {
 public:
  ActionController() = default;
  ~ActionController();
  ActionController(const ActionController&) = delete;
  ActionController& operator=(const ActionController&) = delete;

  bool Update(float dt);
  void PlayNode(ActionNode* node);
  void RequestNode(ActionNode* node);
  void RequestNodeAdd(ActionNode* node);
  void RequestNodeTracks(ActionNode* node);
  void AddNodeTracks(ActionNode* node);
  void AddNodeTrack(int32_t index, ActionNode* node);
  void QueueNodeTracks(ActionNode* node);
  int32_t EndTrackOfTemplate(const TrackTemplate* t);
  void OfferNextNode(ActionNode* node, int32_t priority, bool interrupt);
  void Stop();
  void FinishNode(float dt);
  void FinishAndClear(float dt);
  void Reset();
  void ClearTracks();
  void DeletePendingTracks();
  void DeleteActiveTracks();
  void EndActiveTracks();
  void StartDueTracks(float dt, bool force);
  void EndExpiredTracks(float dt);
  bool UpdateActiveTracks(float dt);
  bool IsPlaying(HashID key, bool ancestors, bool nested) const;
  // IsPlaying of any of the `count` keys, in one walk of the nodes and tracks.
  bool IsPlayingAny(const HashID* keys, int count, bool ancestors, bool nested) const;
  bool IsPlayingNode(const ActionNode* node, bool ancestors, bool nested) const;
  bool IsPlayingName(const char* name, bool ancestors, bool nested) const;
  bool IsPlayingPath(const char* path, bool ancestors) const;
  Track* GetActiveTrack(int32_t i) const;

  // Binds a context to this controller (both ways).
  void BindContext(ActionContext* context);

  uint8_t InUpdate = 0;
  uint8_t RequestPending = 0;
  uint8_t StopDeferred = 0;
  int16_t RequestPriority = -1;
  float Elapsed = 0.0f;
  uint8_t Finishing = 0;
  ActionNode* CurrentNode = nullptr;
  ActionNode* RequestedNode = nullptr;
  ActionContext* Context = nullptr;
  uint8_t StartingTracks = 0;
  TrackList PendingTracks;
  TrackList ActiveTracks;

 private:
  void DestroyLists();
  void QueueTrack(ActionNode* node, int32_t index, bool setTreeKey);
  void EndNodeAtUpdateEnd(float dt);
  Track* ResumeAfter(int32_t* kept, Track** previous);
};
