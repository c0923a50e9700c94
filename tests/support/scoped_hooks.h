#pragma once
// Saves one hook table when made and puts it back when it goes, so a test can
// empty, fill or replace a table and the next test finds it as it was.
//
//   ScopedHooks<DoorPedHooks> doorHooks_;               // saved; the test edits it
//   ScopedHooks<DoorPedHooks> doorHooks_{DoorPedHooks{}};  // saved, then emptied
//   ScopedInstall<InstallPedHooks, ActionTreePedHooks, ModelPedHooks> peds_;
//                                 // the tables an owner fills, saved, then filled
//
// HookTable<T> says how a table is read and written; a table a test guards
// gets its line below.
#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/conditions/ally_condition_hooks.h"
#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/prop_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/conditions/social_condition_hooks.h"
#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/animation_tracks.h"
#include "acttree/controller/damage_tracks.h"
#include "acttree/controller/hit_sync_tracks.h"
#include "acttree/controller/joint_driver_tracks.h"
#include "acttree/conditions/ped_condition_hooks.h"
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
#include "story/missions/mission_hooks.h"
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
#include "world/models/model_hooks.h"
#include "world/models/model_scene_loader.h"
#include "world/models/occlusion.h"
#include "world/models/panim_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/queries/col_store.h"
#include "world/queries/world_collision_hooks.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "world/region/leaf_effect_areas.h"
#include "world/region/liquids.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/anim_group_hooks.h"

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
struct HookTable<ActionTreePedHooks>
    : GetSetHookTable<ActionTreePedHooks, GetActionTreePedHooks, SetActionTreePedHooks> {};
template <>
struct HookTable<ConditionPlayerHooks>
    : GetSetHookTable<ConditionPlayerHooks, GetConditionPlayerHooks, SetConditionPlayerHooks> {};
template <>
struct HookTable<ConditionModelHooks>
    : GetSetHookTable<ConditionModelHooks, GetConditionModelHooks, SetConditionModelHooks> {};
template <>
struct HookTable<ConditionWorldHooks>
    : GetSetHookTable<ConditionWorldHooks, GetConditionWorldHooks, SetConditionWorldHooks> {};
template <>
struct HookTable<ConditionPedHooks>
    : GetSetHookTable<ConditionPedHooks, GetConditionPedHooks, SetConditionPedHooks> {};
template <>
struct HookTable<ConditionAIHooks>
    : GetSetHookTable<ConditionAIHooks, GetConditionAIHooks, SetConditionAIHooks> {};
template <>
struct HookTable<ConditionVehicleHooks>
    : GetSetHookTable<ConditionVehicleHooks, GetConditionVehicleHooks, SetConditionVehicleHooks> {};
template <>
struct HookTable<ConditionPlaceHooks>
    : GetSetHookTable<ConditionPlaceHooks, GetConditionPlaceHooks, SetConditionPlaceHooks> {};
template <>
struct HookTable<ConditionPropHooks>
    : GetSetHookTable<ConditionPropHooks, GetConditionPropHooks, SetConditionPropHooks> {};
template <>
struct HookTable<ConditionProjectileHooks>
    : GetSetHookTable<ConditionProjectileHooks, GetConditionProjectileHooks,
                      SetConditionProjectileHooks> {};

template <>
struct HookTable<WorldCutsceneHooks>
    : GetSetHookTable<WorldCutsceneHooks, GetWorldCutsceneHooks, SetWorldCutsceneHooks> {};
template <>
struct HookTable<WorldPedHooks>
    : GetSetHookTable<WorldPedHooks, GetWorldPedHooks, SetWorldPedHooks> {};
template <>
struct HookTable<WorldVehicleHooks>
    : GetSetHookTable<WorldVehicleHooks, GetWorldVehicleHooks, SetWorldVehicleHooks> {};
template <>
struct HookTable<WorldPathHooks>
    : GetSetHookTable<WorldPathHooks, GetWorldPathHooks, SetWorldPathHooks> {};
template <>
struct HookTable<WorldPopulationHooks>
    : GetSetHookTable<WorldPopulationHooks, GetWorldPopulationHooks, SetWorldPopulationHooks> {};
template <>
struct HookTable<WorldProjectileHooks>
    : GetSetHookTable<WorldProjectileHooks, GetWorldProjectileHooks, SetWorldProjectileHooks> {};
template <>
struct HookTable<WorldCameraHooks>
    : GetSetHookTable<WorldCameraHooks, GetWorldCameraHooks, SetWorldCameraHooks> {};
template <>
struct HookTable<WorldAnimationHooks>
    : GetSetHookTable<WorldAnimationHooks, GetWorldAnimationHooks, SetWorldAnimationHooks> {};
template <>
struct HookTable<WorldRadarHooks>
    : GetSetHookTable<WorldRadarHooks, GetWorldRadarHooks, SetWorldRadarHooks> {};
template <>
struct HookTable<WorldQueryHooks>
    : GetSetHookTable<WorldQueryHooks, GetWorldQueryHooks, SetWorldQueryHooks> {};
template <>
struct HookTable<WorldStoryHooks>
    : GetSetHookTable<WorldStoryHooks, GetWorldStoryHooks, SetWorldStoryHooks> {};
template <>
struct HookTable<PoolsLoadingScreenHooks>
    : GetSetHookTable<PoolsLoadingScreenHooks, GetPoolsLoadingScreenHooks,
                      SetPoolsLoadingScreenHooks> {};
template <>
struct HookTable<PoolsScriptHooks>
    : GetSetHookTable<PoolsScriptHooks, GetPoolsScriptHooks, SetPoolsScriptHooks> {};
template <>
struct HookTable<ScriptOwnerHooks>
    : GetSetHookTable<ScriptOwnerHooks, GetScriptOwnerHooks, SetScriptOwnerHooks> {};
template <>
struct HookTable<RideCameraHooks>
    : GetSetHookTable<RideCameraHooks, GetRideCameraHooks, SetRideCameraHooks> {};
template <>
struct HookTable<RideAreaHooks>
    : GetSetHookTable<RideAreaHooks, GetRideAreaHooks, SetRideAreaHooks> {};
template <>
struct HookTable<RideRenderHooks>
    : GetSetHookTable<RideRenderHooks, GetRideRenderHooks, SetRideRenderHooks> {};
template <>
struct HookTable<RidePlayerHooks>
    : GetSetHookTable<RidePlayerHooks, GetRidePlayerHooks, SetRidePlayerHooks> {};

template <>
struct HookTable<WalkableMeshHooks>
    : GetSetHookTable<WalkableMeshHooks, GetWalkableMeshHooks, SetWalkableMeshHooks> {};
template <>
struct HookTable<WorldCollisionPedHooks>
    : GetSetHookTable<WorldCollisionPedHooks, GetWorldCollisionPedHooks,
                      SetWorldCollisionPedHooks> {};
template <>
struct HookTable<WorldCollisionVehicleHooks>
    : GetSetHookTable<WorldCollisionVehicleHooks, GetWorldCollisionVehicleHooks,
                      SetWorldCollisionVehicleHooks> {};
template <>
struct HookTable<WorldCollisionProjectileHooks>
    : GetSetHookTable<WorldCollisionProjectileHooks, GetWorldCollisionProjectileHooks,
                      SetWorldCollisionProjectileHooks> {};
template <>
struct HookTable<WorldCollisionPropHooks>
    : GetSetHookTable<WorldCollisionPropHooks, GetWorldCollisionPropHooks,
                      SetWorldCollisionPropHooks> {};
template <>
struct HookTable<WorldCollisionEffectHooks>
    : GetSetHookTable<WorldCollisionEffectHooks, GetWorldCollisionEffectHooks,
                      SetWorldCollisionEffectHooks> {};
template <>
struct HookTable<WorldCollisionSoundHooks>
    : GetSetHookTable<WorldCollisionSoundHooks, GetWorldCollisionSoundHooks,
                      SetWorldCollisionSoundHooks> {};
template <>
struct HookTable<WorldCollisionMinigameHooks>
    : GetSetHookTable<WorldCollisionMinigameHooks, GetWorldCollisionMinigameHooks,
                      SetWorldCollisionMinigameHooks> {};
template <>
struct HookTable<WorldCollisionGameplayHooks>
    : GetSetHookTable<WorldCollisionGameplayHooks, GetWorldCollisionGameplayHooks,
                      SetWorldCollisionGameplayHooks> {};
template <>
struct HookTable<AccessoryPedHooks>
    : GetSetHookTable<AccessoryPedHooks, GetAccessoryPedHooks, SetAccessoryPedHooks> {};
template <>
struct HookTable<AccessoryAnimationHooks>
    : GetSetHookTable<AccessoryAnimationHooks, GetAccessoryAnimationHooks,
                      SetAccessoryAnimationHooks> {};
template <>
struct HookTable<AccessoryGameplayHooks>
    : GetSetHookTable<AccessoryGameplayHooks, GetAccessoryGameplayHooks,
                      SetAccessoryGameplayHooks> {};
template <>
struct HookTable<AccessoryCameraHooks>
    : GetSetHookTable<AccessoryCameraHooks, GetAccessoryCameraHooks, SetAccessoryCameraHooks> {};
template <>
struct HookTable<DoorVehicleHooks>
    : GetSetHookTable<DoorVehicleHooks, GetDoorVehicleHooks, SetDoorVehicleHooks> {};
template <>
struct HookTable<DoorPedHooks> : GetSetHookTable<DoorPedHooks, GetDoorPedHooks, SetDoorPedHooks> {};
template <>
struct HookTable<MissionCommandHooks>
    : GetSetHookTable<MissionCommandHooks, GetMissionCommandHooks, SetMissionCommandHooks> {};
template <>
struct HookTable<PlayerSlotHooks>
    : GetSetHookTable<PlayerSlotHooks, GetPlayerSlotHooks, SetPlayerSlotHooks> {};
template <>
struct HookTable<DoorMinigameHooks>
    : GetSetHookTable<DoorMinigameHooks, GetDoorMinigameHooks, SetDoorMinigameHooks> {};
template <>
struct HookTable<PropAnimControllerHooks>
    : GetSetHookTable<PropAnimControllerHooks, GetPropAnimControllerHooks,
                      SetPropAnimControllerHooks> {};
template <>
struct HookTable<PropAnimTreeHooks>
    : GetSetHookTable<PropAnimTreeHooks, GetPropAnimTreeHooks, SetPropAnimTreeHooks> {};
template <>
struct HookTable<PropAnimDataHooks>
    : GetSetHookTable<PropAnimDataHooks, GetPropAnimDataHooks, SetPropAnimDataHooks> {};
template <>
struct HookTable<PropAnimAnimationHooks>
    : GetSetHookTable<PropAnimAnimationHooks, GetPropAnimAnimationHooks,
                      SetPropAnimAnimationHooks> {};
template <>
struct HookTable<PropAnimEffectHooks>
    : GetSetHookTable<PropAnimEffectHooks, GetPropAnimEffectHooks, SetPropAnimEffectHooks> {};
template <>
struct HookTable<PropAnimScriptHooks>
    : GetSetHookTable<PropAnimScriptHooks, GetPropAnimScriptHooks, SetPropAnimScriptHooks> {};
template <>
struct HookTable<PropAnimPlacementHooks>
    : GetSetHookTable<PropAnimPlacementHooks, GetPropAnimPlacementHooks,
                      SetPropAnimPlacementHooks> {};
template <>
struct HookTable<PropAnimAreaHooks>
    : GetSetHookTable<PropAnimAreaHooks, GetPropAnimAreaHooks, SetPropAnimAreaHooks> {};
template <>
struct HookTable<PropAnimScreenHooks>
    : GetSetHookTable<PropAnimScreenHooks, GetPropAnimScreenHooks, SetPropAnimScreenHooks> {};
template <>
struct HookTable<PropAnimWeaponHooks>
    : GetSetHookTable<PropAnimWeaponHooks, GetPropAnimWeaponHooks, SetPropAnimWeaponHooks> {};
template <>
struct HookTable<PropAnimPedHooks>
    : GetSetHookTable<PropAnimPedHooks, GetPropAnimPedHooks, SetPropAnimPedHooks> {};
template <>
struct HookTable<PropAnimPathHooks>
    : GetSetHookTable<PropAnimPathHooks, GetPropAnimPathHooks, SetPropAnimPathHooks> {};
template <>
struct HookTable<ModelSceneHooks>
    : GetSetHookTable<ModelSceneHooks, GetModelSceneHooks, SetModelSceneHooks> {};

template <>
struct HookTable<AreaPlayerHooks>
    : GetSetHookTable<AreaPlayerHooks, GetAreaPlayerHooks, SetAreaPlayerHooks> {};
template <>
struct HookTable<AreaCameraHooks>
    : GetSetHookTable<AreaCameraHooks, GetAreaCameraHooks, SetAreaCameraHooks> {};
template <>
struct HookTable<AreaScriptHooks>
    : GetSetHookTable<AreaScriptHooks, GetAreaScriptHooks, SetAreaScriptHooks> {};
template <>
struct HookTable<AreaStoryHooks>
    : GetSetHookTable<AreaStoryHooks, GetAreaStoryHooks, SetAreaStoryHooks> {};
template <>
struct HookTable<AreaShellHooks>
    : GetSetHookTable<AreaShellHooks, GetAreaShellHooks, SetAreaShellHooks> {};
template <>
struct HookTable<AreaAudioHooks>
    : GetSetHookTable<AreaAudioHooks, GetAreaAudioHooks, SetAreaAudioHooks> {};
template <>
struct HookTable<LevelFileTextureHooks>
    : GetSetHookTable<LevelFileTextureHooks, GetLevelFileTextureHooks, SetLevelFileTextureHooks> {};
template <>
struct HookTable<LevelFileSkyHooks>
    : GetSetHookTable<LevelFileSkyHooks, GetLevelFileSkyHooks, SetLevelFileSkyHooks> {};
template <>
struct HookTable<LevelFileEntityHooks>
    : GetSetHookTable<LevelFileEntityHooks, GetLevelFileEntityHooks, SetLevelFileEntityHooks> {};
template <>
struct HookTable<ModelAttributeHooks>
    : GetSetHookTable<ModelAttributeHooks, GetModelAttributeHooks, SetModelAttributeHooks> {};
template <>
struct HookTable<ModelAnimationHooks>
    : GetSetHookTable<ModelAnimationHooks, GetModelAnimationHooks, SetModelAnimationHooks> {};
template <>
struct HookTable<ModelTextureHooks>
    : GetSetHookTable<ModelTextureHooks, GetModelTextureHooks, SetModelTextureHooks> {};
template <>
struct HookTable<ModelAreaHooks>
    : GetSetHookTable<ModelAreaHooks, GetModelAreaHooks, SetModelAreaHooks> {};
template <>
struct HookTable<ModelGameplayHooks>
    : GetSetHookTable<ModelGameplayHooks, GetModelGameplayHooks, SetModelGameplayHooks> {};
template <>
struct HookTable<ModelVehicleHooks>
    : GetSetHookTable<ModelVehicleHooks, GetModelVehicleHooks, SetModelVehicleHooks> {};
template <>
struct HookTable<ModelPedHooks>
    : GetSetHookTable<ModelPedHooks, GetModelPedHooks, SetModelPedHooks> {};
template <>
struct HookTable<OcclusionHooks>
    : GetSetHookTable<OcclusionHooks, GetOcclusionHooks, SetOcclusionHooks> {};
template <>
struct HookTable<PropModelAnimationHooks>
    : GetSetHookTable<PropModelAnimationHooks, GetPropModelAnimationHooks,
                      SetPropModelAnimationHooks> {};
template <>
struct HookTable<PropModelEffectHooks>
    : GetSetHookTable<PropModelEffectHooks, GetPropModelEffectHooks, SetPropModelEffectHooks> {};
template <>
struct HookTable<PropModelPickupHooks>
    : GetSetHookTable<PropModelPickupHooks, GetPropModelPickupHooks, SetPropModelPickupHooks> {};
template <>
struct HookTable<PropModelActionTreeHooks>
    : GetSetHookTable<PropModelActionTreeHooks, GetPropModelActionTreeHooks,
                      SetPropModelActionTreeHooks> {};
template <>
struct HookTable<PropModelLoadingScreenHooks>
    : GetSetHookTable<PropModelLoadingScreenHooks, GetPropModelLoadingScreenHooks,
                      SetPropModelLoadingScreenHooks> {};
template <>
struct HookTable<PropModelAttributeHooks>
    : GetSetHookTable<PropModelAttributeHooks, GetPropModelAttributeHooks,
                      SetPropModelAttributeHooks> {};
template <>
struct HookTable<AnimGroupHooks>
    : GetSetHookTable<AnimGroupHooks, GetAnimGroupHooks, SetAnimGroupHooks> {};
template <>
struct HookTable<SaveBlockPlayerHooks>
    : GetSetHookTable<SaveBlockPlayerHooks, GetSaveBlockPlayerHooks, SetSaveBlockPlayerHooks> {};
template <>
struct HookTable<SaveBlockGameHooks>
    : GetSetHookTable<SaveBlockGameHooks, GetSaveBlockGameHooks, SetSaveBlockGameHooks> {};
template <>
struct HookTable<SaveGameMgrHooks>
    : GetSetHookTable<SaveGameMgrHooks, GetSaveGameMgrHooks, SetSaveGameMgrHooks> {};
template <>
struct HookTable<MissionCameraHooks>
    : GetSetHookTable<MissionCameraHooks, GetMissionCameraHooks, SetMissionCameraHooks> {};
template <>
struct HookTable<MissionScriptHooks>
    : GetSetHookTable<MissionScriptHooks, GetMissionScriptHooks, SetMissionScriptHooks> {};
template <>
struct HookTable<MissionPresentationHooks>
    : GetSetHookTable<MissionPresentationHooks, GetMissionPresentationHooks,
                      SetMissionPresentationHooks> {};
template <>
struct HookTable<MissionWorldHooks>
    : GetSetHookTable<MissionWorldHooks, GetMissionWorldHooks, SetMissionWorldHooks> {};
template <>
struct HookTable<CollectiblesHooks>
    : GetSetHookTable<CollectiblesHooks, GetCollectiblesHooks, SetCollectiblesHooks> {};

// Every prop-anim hook table, saved and emptied: a prop that asks its owners
// nothing until the test fills a table.
struct ScopedEmptyPropAnimHooks {
  ScopedHooks<PropAnimControllerHooks> controller{PropAnimControllerHooks{}};
  ScopedHooks<PropAnimTreeHooks> tree{PropAnimTreeHooks{}};
  ScopedHooks<PropAnimDataHooks> data{PropAnimDataHooks{}};
  ScopedHooks<PropAnimAnimationHooks> animation{PropAnimAnimationHooks{}};
  ScopedHooks<PropAnimEffectHooks> effect{PropAnimEffectHooks{}};
  ScopedHooks<PropAnimScriptHooks> script{PropAnimScriptHooks{}};
  ScopedHooks<PropAnimPlacementHooks> placement{PropAnimPlacementHooks{}};
  ScopedHooks<PropAnimAreaHooks> area{PropAnimAreaHooks{}};
  ScopedHooks<PropAnimScreenHooks> screen{PropAnimScreenHooks{}};
  ScopedHooks<PropAnimWeaponHooks> weapon{PropAnimWeaponHooks{}};
  ScopedHooks<PropAnimPedHooks> ped{PropAnimPedHooks{}};
  ScopedHooks<PropAnimPathHooks> path{PropAnimPathHooks{}};
};

// Every prop-model hook table, saved and emptied.
struct ScopedEmptyPropModelHooks {
  ScopedHooks<PropModelAnimationHooks> animation{PropModelAnimationHooks{}};
  ScopedHooks<PropModelEffectHooks> effect{PropModelEffectHooks{}};
  ScopedHooks<PropModelPickupHooks> pickup{PropModelPickupHooks{}};
  ScopedHooks<PropModelActionTreeHooks> tree{PropModelActionTreeHooks{}};
  ScopedHooks<PropModelLoadingScreenHooks> loadingScreen{PropModelLoadingScreenHooks{}};
  ScopedHooks<PropModelAttributeHooks> attribute{PropModelAttributeHooks{}};
};

// Every world hook table, saved and emptied.
struct ScopedEmptyWorldHooks {
  ScopedHooks<WorldCutsceneHooks> cutscene{WorldCutsceneHooks{}};
  ScopedHooks<WorldPedHooks> ped{WorldPedHooks{}};
  ScopedHooks<WorldVehicleHooks> vehicle{WorldVehicleHooks{}};
  ScopedHooks<WorldPathHooks> path{WorldPathHooks{}};
  ScopedHooks<WorldPopulationHooks> population{WorldPopulationHooks{}};
  ScopedHooks<WorldProjectileHooks> projectile{WorldProjectileHooks{}};
  ScopedHooks<WorldCameraHooks> camera{WorldCameraHooks{}};
  ScopedHooks<WorldAnimationHooks> animation{WorldAnimationHooks{}};
  ScopedHooks<WorldRadarHooks> radar{WorldRadarHooks{}};
  ScopedHooks<WorldQueryHooks> query{WorldQueryHooks{}};
  ScopedHooks<WorldStoryHooks> story{WorldStoryHooks{}};
};

// Every world-collision hook table, saved and emptied.
struct ScopedEmptyWorldCollisionHooks {
  ScopedHooks<WorldCollisionPedHooks> ped{WorldCollisionPedHooks{}};
  ScopedHooks<WorldCollisionVehicleHooks> vehicle{WorldCollisionVehicleHooks{}};
  ScopedHooks<WorldCollisionProjectileHooks> projectile{WorldCollisionProjectileHooks{}};
  ScopedHooks<WorldCollisionPropHooks> prop{WorldCollisionPropHooks{}};
  ScopedHooks<WorldCollisionEffectHooks> effect{WorldCollisionEffectHooks{}};
  ScopedHooks<WorldCollisionSoundHooks> sound{WorldCollisionSoundHooks{}};
  ScopedHooks<WorldCollisionMinigameHooks> minigame{WorldCollisionMinigameHooks{}};
  ScopedHooks<WorldCollisionGameplayHooks> gameplay{WorldCollisionGameplayHooks{}};
};

template <>
struct HookTable<ObjectiveScriptHooks>
    : GetSetHookTable<ObjectiveScriptHooks, GetObjectiveScriptHooks, SetObjectiveScriptHooks> {};
