#pragma once
// The buttons the action trees press on a ped's ally record: recruit its
// target or be recruited by it, dismiss its allies or leave its leader, and
// set the state and morale it follows its leader with.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/social_kind_images.h"

class RecruitAllyTrack : public ContextTrack {
 public:
  RecruitAllyTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class DismissAllyTrack : public ContextTrack {
 public:
  DismissAllyTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class RecruitAllySelfTrack : public ContextTrack {
 public:
  RecruitAllySelfTrack();
  bool Start(ActionContext* context) override;
};

class DismissAllySelfTrack : public ContextTrack {
 public:
  DismissAllySelfTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class SetAllyStateTrack : public ContextTrack {
 public:
  SetAllyStateTrack();
  bool Start(ActionContext* context) override;
};

class SetAllyMoraleTrack : public ContextTrack {
 public:
  SetAllyMoraleTrack() : ContextTrack(sizeof(AllyValueTrackImage)) {}
  bool Start(ActionContext* context) override;
};
