#pragma once
// The bases of the kinds in the kind table and the classes the controller
// defines itself: what every condition family builds on.
#include "acttree/controller/animation_tracks.h"
#include "acttree/controller/blur_tracks.h"
#include "acttree/controller/camera_tracks.h"
#include "acttree/controller/collision_track.h"
#include "acttree/controller/controller_tracks.h"
#include "acttree/controller/wander_tracks.h"
#include "acttree/controller/damage_tracks.h"
#include "acttree/controller/economy_tracks.h"
#include "acttree/controller/effect_tracks.h"
#include "acttree/controller/flag_tracks.h"
#include "acttree/controller/first_person_tracks.h"
#include "acttree/controller/flee_tracks.h"
#include "acttree/controller/hit_sync_tracks.h"
#include "acttree/controller/joint_driver_tracks.h"
#include "acttree/controller/locomotion_cycle_tracks.h"
#include "acttree/controller/locomotion_event_track.h"
#include "acttree/controller/locomotion_track.h"
#include "acttree/controller/cheer_fight_track.h"
#include "acttree/controller/combat_loco_track.h"
#include "acttree/controller/melee_combat_tracks.h"
#include "acttree/controller/node_reference_tracks.h"
#include "acttree/controller/objective_tracks.h"
#include "acttree/controller/parametric_tracks.h"
#include "acttree/controller/target_facing_tracks.h"
#include "acttree/controller/target_loco_tracks.h"
#include "acttree/controller/ranged_combat_tracks.h"
#include "acttree/controller/wrestle_track.h"
#include "acttree/controller/balance_rail_tracks.h"
#include "acttree/controller/bike_chase_tracks.h"
#include "acttree/controller/bike_riding_tracks.h"
#include "acttree/controller/boarding_tracks.h"
#include "acttree/controller/race_track.h"
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/controller/player_state_tracks.h"
#include "acttree/controller/ally_tracks.h"
#include "acttree/controller/social_emotion_tracks.h"
#include "acttree/controller/sound_tracks.h"
#include "acttree/controller/speech_tracks.h"
#include "acttree/controller/stimulus_warning_tracks.h"
#include "acttree/controller/dialog_tracks.h"
#include "acttree/controller/facial_tracks.h"
#include "acttree/controller/scripted_camera_tracks.h"
#include "acttree/controller/story_tracks.h"
#include "acttree/controller/data_only_tracks.h"
#include "acttree/controller/mission_trigger_tracks.h"
#include "acttree/controller/tutorial_tracks.h"
#include "acttree/controller/player_feedback_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/controller/weapon_state_tracks.h"
#include "acttree/controller/weapon_collision_tracks.h"
#include "acttree/controller/prop_animation_tracks.h"
#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/prop_state_tracks.h"
#include "acttree/controller/ball_tracks.h"
#include "acttree/controller/bike_path_tracks.h"
#include "acttree/controller/path_tracks.h"
#include "acttree/controller/small_ai_tracks.h"
#include "acttree/controller/seek_dock_tracks.h"
#include "acttree/controller/poi_tracks.h"
#include "acttree/controller/loco_mode_tracks.h"
#include "acttree/controller/shop_tracks.h"
#include "acttree/controller/action_request_tracks.h"
#include "acttree/controller/reward_tracks.h"
#include "acttree/controller/hud_tracks.h"
#include "acttree/controller/gift_item_tracks.h"
#include "gameplay/mission_data.h"
#include "acttree/core/hash_id.h"
#include "acttree/core/kind_table.h"
#include "acttree/core/pending_kind_list.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"

// Heap form: a zero-filled image of the kind's size; placement form: a view
// of a stored image.
template <class ImageT>
class ConditionOf : public Condition {
 public:
  ConditionOf() : Condition(new uint8_t[sizeof(ImageT)](), sizeof(ImageT), true) {}
  explicit ConditionOf(uint8_t* image) : Condition(image, sizeof(ImageT), false) {}

 protected:
  template <class T>
  T Param(uint32_t offset) const {
    return this->Image().template Get<T>(offset);
  }
  template <class T>
  void SetParam(uint32_t offset, T v) {
    this->Image().template Set<T>(offset, v);
  }
};

// --- Kinds still to come ------------------------------------------------------------

// A condition kind whose class is still to come: it never lets a node play.
class PendingCondition : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return false; }
};

// A track kind whose class is still to come: it ends at its first update.
template <uint32_t N>
class PendingTrack : public Track {
 public:
  PendingTrack() : Track(N) {}
};

// Their own namespace: records elsewhere in the game may share a class name.
namespace pending_kinds {
#define ACT_PENDING_CONDITION_CLASS(cls)      \
  class cls : public PendingCondition {       \
   public:                                    \
    using PendingCondition::PendingCondition; \
  };
ACT_PENDING_CONDITION_CLASSES(ACT_PENDING_CONDITION_CLASS)
#undef ACT_PENDING_CONDITION_CLASS

// Pending track classes take their size from their table row.
#define ACT_PENDING_TRACK_SIZE(name, cls, image, size) \
  inline constexpr uint32_t kPendingSize_##cls = size;
ACT_TRACK_KINDS(ACT_PENDING_TRACK_SIZE)
#undef ACT_PENDING_TRACK_SIZE
#define ACT_PENDING_TRACK_CLASS(cls) \
  class cls : public PendingTrack<kPendingSize_##cls> {};
ACT_PENDING_TRACK_CLASSES(ACT_PENDING_TRACK_CLASS)
#undef ACT_PENDING_TRACK_CLASS
}  // namespace pending_kinds

// --- Constants, markers and groups ----------------------------------------------------

class ConditionNOT : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return true; }
  int GetOperator() const override { return 1; }
};

class ConditionOR : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return true; }
  int GetOperator() const override { return 2; }
};

class ConditionFalse : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return false; }
};

class ConditionAttacksDisabled : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return false; }
};

class ConditionPrint : public ConditionOf<ConditionPrintImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return true; }
  HashID TextKey() const { return Image().Get<uint32_t>(offsetof(ConditionPrintImage, text)); }
};

// The list a group names by its slot in the tree body.
ConditionList* GroupListAt(const TreeBody* body, uint32_t slot);
int GroupListCount(const ConditionList* list);
Condition* GroupListGet(const ConditionList* list, int i);

// A nested list at image offset 4, resolved through the tree body (stored)
// or set in code.
template <class ImageT>
class ConditionGroupOf : public ConditionOf<ImageT> {
 public:
  using ConditionOf<ImageT>::ConditionOf;
  ConditionList* SubList() const {
    return m_list ? m_list : GroupListAt(this->Body(), this->Image().template Get<uint32_t>(4));
  }
  const ConditionList* NestedList() const override { return SubList(); }
  // For groups made in code.
  void SetSubList(ConditionList* list) { m_list = list; }
  int GetConditionCount() const { return GroupListCount(SubList()); }
  Condition* GetCondition(int i) const { return GroupListGet(SubList(), i); }

 private:
  ConditionList* m_list = nullptr;
};
using ConditionGroupBase = ConditionGroupOf<ConditionGroupImage>;

class ConditionGroupCondition : public ConditionGroupBase {
 public:
  using ConditionGroupBase::ConditionGroupBase;
  bool Evaluate(ActionContext* context) override;
};

#include "acttree/controller/ped_conditions.h"

// Lets lists of ped-flag conditions read the flags directly; called when the
// condition kinds are registered.
void InstallPedFlagConditionTest();
