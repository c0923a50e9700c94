#pragma once
// Saves one hook table when made and puts it back when it goes, so a test can
// empty, fill or replace a table and the next test finds it as it was.
//
//   ScopedHooks<PlayerSlotHooks> slots_;                    // saved; the test edits it
//   ScopedHooks<PlayerSlotHooks> slots_{PlayerSlotHooks{}};  // saved, then emptied
//   ScopedInstall<InstallHudHooks, HUDManagerHooks> hud_;
//                                 // the tables an owner fills, saved, then filled
//
// HookTable<T> says how a table is read and written; a table a test guards
// gets its line below.
#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/conditions/ally_condition_hooks.h"
#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/conditions/social_condition_hooks.h"
#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/animation_tracks.h"
#include "acttree/controller/damage_tracks.h"
#include "acttree/controller/hit_sync_tracks.h"
#include "acttree/controller/joint_driver_tracks.h"
#include "acttree/controller/ped_hooks.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/paths/stimulus_manager.h"
#include "anim/am_manager.h"
#include "anim/am_ped_motion.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/memory_heap.h"
#include "app/game_logic.h"
#include "peds/player_slot.h"
#include "script/player_commands.h"
#include "audio/audio_manager.h"
#include "audio/banks/sound_script_hooks.h"
#include "audio/xact/speaker_levels.h"
#include "audio/volume_rules.h"
#include "audio/xact/qmxact.h"
#include "gameplay/game_clock.h"
#include "script/mission_commands.h"
#include "script/script_hooks.h"
#include "gameplay/collectibles.h"
#include "story/missions/game_completion.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "story/schedule/school_period_schedule.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/accessories.h"
#include "world/entities/door.h"
#include "world/entities/door_manager.h"
#include "world/entities/effect_keeper.h"
#include "world/entities/entity.h"
#include "world/entities/ground_alignment.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rides.h"
#include "world/entities/world.h"
#include "world/loading/file_loader.h"
#include "world/models/model_scene_loader.h"
#include "world/entities/occlusion.h"
#include "world/models/panim_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/queries/col_store.h"
#include "world/entities/world_collision.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "world/region/leaf_effect_areas.h"
#include "world/region/liquids.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/anim_group_view.h"

#include <tuple>

template <typename Table>
struct HookTable;

// A table read and written through a getter and a setter.
template <typename Table, const Table& (*Read)(), void (*Write)(const Table&)>
struct GetSetHookTable {
  static Table Get() { return Read(); }
  static void Set(const Table& table) { Write(table); }
};

template <typename Table>
class ScopedHooks {
 public:
  ScopedHooks() : saved_(HookTable<Table>::Get()) {}
  explicit ScopedHooks(const Table& replacement) : ScopedHooks() {
    HookTable<Table>::Set(replacement);
  }
  ~ScopedHooks() { HookTable<Table>::Set(saved_); }
  ScopedHooks(const ScopedHooks&) = delete;
  ScopedHooks& operator=(const ScopedHooks&) = delete;

  // The table as it was when the guard was made.
  const Table& Saved() const { return saved_; }

 private:
  Table saved_;
};

// Saves the tables an owner fills, then has the owner fill them.
template <void (*Install)(), typename... Tables>
class ScopedInstall {
 public:
  ScopedInstall() { Install(); }

 private:
  std::tuple<ScopedHooks<Tables>...> saved_;
};

template <>
struct HookTable<ScriptOwnerHooks>
    : GetSetHookTable<ScriptOwnerHooks, GetScriptOwnerHooks, SetScriptOwnerHooks> {};
