#pragma once
// How a ped takes, holds, hangs, moves, drops, throws off and puts down
// props: the held prop is the ped's weapon entity with the prop's model, and
// the ped's desired prop hands a model from the track that takes it to the
// track that puts it in the hand or in the world.
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/prop_track_images.h"
#include "app/core/vector.h"

class CEntity;
class ProjectileButes;

// Where a prop hangs: a socket of the holder and one of the prop (0 with
// `zeroIsRoot`: the prop's root), or the prop model's own attach sockets.
struct PropSockets {
  HashID holderSocket = 0;
  HashID propSocket = 0;
  bool fromButes = false;
  bool zeroIsRoot = false;
};

// What a throw-off sends flying: the held prop or a prop hung on it.
struct ScatterPropFacts {
  int32_t model = -1;
  float charge = 0.0f;
  float maxAimDistance = 0.0f;
  bool hasLaunch = false;  // the prop's holder socket is placed
  CVector launch;
  uint32_t lifeStartTime = 0;  // game ms; 0 = not started
};

// The socket (-1 none) of an entity's animated model with the name key.
int32_t FindEntitySocket(const CEntity* entity, HashID key);

// Props the peds took up (a model handed on to the hand) and let go of (dropped, or thrown
// off until none is left in the hand); both back to 0 with the process-wide reset.
struct PropHoldCounts {
  uint32_t pickedUp = 0;
  uint32_t released = 0;
};
PropHoldCounts GetPropHoldCounts();
void ResetPropHoldCounts();
void CountPropReleased();

class PropPickupTrack : public ContextTrack {
 public:
  PropPickupTrack() : ContextTrack(sizeof(PropContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropAttachTrack : public ContextTrack {
 public:
  PropAttachTrack();
  bool Start(ActionContext* context) override;
};

class PropAttachExTrack : public ContextTrack {
 public:
  PropAttachExTrack() : ContextTrack(sizeof(PropAttachExTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropSetSocketTrack : public ContextTrack {
 public:
  PropSetSocketTrack() : ContextTrack(sizeof(PropSetSocketTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropDetachTrack : public ContextTrack {
 public:
  PropDetachTrack();
  bool Start(ActionContext* context) override;
};

class PropDetachExTrack : public ContextTrack {
 public:
  PropDetachExTrack() : ContextTrack(sizeof(PropKeyTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropRemoveAttachmentTrack : public ContextTrack {
 public:
  PropRemoveAttachmentTrack() : ContextTrack(sizeof(PropKeyTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropAttachToPropTrack : public ContextTrack {
 public:
  PropAttachToPropTrack() : ContextTrack(sizeof(PropAttachToPropTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropScatterAttachmentTrack : public ContextTrack {
 public:
  PropScatterAttachmentTrack();
  bool Start(ActionContext* context) override;
};

// These three and PropSpawn run when their node is stopped, unless the tree
// data gives them a start time.
class PropSetDesiredTrack : public ContextTrack {
 public:
  PropSetDesiredTrack();
  bool Start(ActionContext* context) override;
};

class PropGetDesiredTrack : public ContextTrack {
 public:
  PropGetDesiredTrack();
  bool Start(ActionContext* context) override;
};

class PropSetInTransitionTrack : public ContextTrack {
 public:
  PropSetInTransitionTrack();
  bool Start(ActionContext* context) override;
};

class PropSpawnTrack : public ContextTrack {
 public:
  PropSpawnTrack();
  bool Start(ActionContext* context) override;
};
