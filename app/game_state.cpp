/*
 * Keeps one table of named subsystem rows, each with an optional reset function and an optional
 * hash function, and walks it for two jobs. ResetAllGameState calls the resets from first row to
 * last and then wires the services again. HashAllGameState passes one 64-bit value through the
 * hash functions in the same order, each taking the previous result and returning the next. The
 * helpers ahead of the table give plain counters and static members that same signature, folding
 * them in byte by byte through Mix. Row order therefore matters twice: for dependencies between
 * resets, and for the final hash value.
 */
#include "app/game_state.h"
#include "app/demo_phases.h"
#include "app/demo_actor.h"
#include "app/demo_scene.h"

#include "acttree/action_tree_services.h"
#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_tree_loader.h"
#include "ai/ai_services.h"
#include "ai/paths/path_network.h"
#include "minigames/minigame_provider.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "peds/clothing_inventory.h"
#include "peds/civilian_ped.h"
#include "anim/am_manager.h"
#include "app/core/cd_stream.h"
#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/random_generator.h"
#include "app/core/user_input.h"
#include "app/credits.h"
#include "app/game.h"
#include "app/game_logic.h"
#include "app/headless_run.h"
#include "app/game_loop.h"
#include "app/game_wiring.h"
#include "app/loading_screen.h"
#include "app/win_main.h"
#include "camera/camera_manager.h"
#include "fx/effect_system.h"
#include "engine/app/ni_application.h"
#include "frontend/front_end.h"
#include "gameplay/bulletin_board.h"
#include "gameplay/chapter_info.h"
#include "gameplay/cheat_codes.h"
#include "gameplay/collectibles.h"
#include "gameplay/fires.h"
#include "gameplay/game_clock.h"
#include "gameplay/gameplay_services.h"
#include "gameplay/pickups.h"
#include "gameplay/player_items.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/mission_vehicle_triggers.h"
#include "gameplay/punishment_system.h"
#include "gameplay/script_effects.h"
#include "gameplay/shops.h"
#include "gameplay/splash_screen.h"
#include "gameplay/stats.h"
#include "gameplay/stop_signs.h"
#include "gameplay/unlocks.h"
#include "gameplay/weapon_inventory.h"
#include "gameplay/time_cycle.h"
#include "gameplay/weather.h"
#include "gameplay/window_glows.h"
#include "hud/hud_manager.h"
#include "peds/ped_services.h"
#include "platform/crand.h"
#include "render/objects/entity_draw.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/display_settings.h"
#include "render/render_services.h"
#include "render/zelko_main.h"
#include "script/camera_commands.h"
#include "script/player_commands.h"
#include "script/script_mgr.h"
#include "story/missions/mission_mgr.h"
#include "story/story_state.h"
#include "story/conversations/conversation_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/speech/dialog_speech.h"
#include "story/speech/lip_sync_table.h"
#include "world/queries/col_store.h"
#include "world/entities/accessories.h"
#include "world/entities/door.h"
#include "world/entities/door_manager.h"
#include "world/entities/rides.h"
#include "world/entities/rail.h"
#include "world/entities/object.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "audio/audio_manager.h"
#include "audio/banks/sound_script.h"
#include "audio/xact/speaker_levels.h"
#include "audio/xact/qmxact.h"
#include "world/entities/object_data.h"
#include "gameplay/poi_manager.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/surface_effect_table.h"
#include "world/entities/world_collision.h"
#include "world/entities/world.h"
#include "weapons/weapon_provider.h"
#include "world/region/dat_manager.h"
#include "world/region/liquids.h"
#include "world/region/area_transitions.h"
#include "world/region/leaf_effect_areas.h"
#include "world/entities/occlusion.h"
#include "world/models/panim_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/bike.h"
#include "vehicles/handling_manager.h"
#include "vehicles/vehicle.h"

namespace {
// The standard 64-bit FNV-1a starting value and, below it, the multiplier. Changing either changes
// the summary hash even for identical state.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Little-endian byte order whatever the host.
template <typename T>
uint64_t Mix(uint64_t h, T value) {
  // Signed values are sign-extended here, but only the low sizeof(T) bytes are folded in: an
  // int32_t of -1 adds four 0xFF bytes, exactly as a uint32_t of 0xFFFFFFFF does.
  const uint64_t v = static_cast<uint64_t>(value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    // Lowest byte first: a uint16_t of 0x1234 folds 0x34, then 0x12. FNV-1a needs the xor before
    // the multiply; swapping the two gives a different hash.
    h ^= static_cast<uint8_t>(v >> (8 * i));
    // The product wraps modulo 2^64, which is well defined for unsigned arithmetic and is part of
    // the algorithm.
    h *= kFnvPrime;
  }
  return h;
}

// Each Mix names its type outright, so the number of bytes folded stays fixed whatever type the
// field is declared with. These seven four-byte values add 28 bytes.
uint64_t HashFrameTimer(uint64_t h) {
  h = Mix<uint32_t>(h, CFrameTimer::m_frameCounter);
  h = Mix<uint32_t>(h, CFrameTimer::m_gameTimeMs);
  h = Mix<int32_t>(h, CFrameTimer::m_realTimeMs);
  h = Mix<int32_t>(h, CFrameTimer::m_playHours);
  h = Mix<int32_t>(h, CFrameTimer::m_playMinutes);
  h = Mix<int32_t>(h, CFrameTimer::m_playSeconds);
  return Mix<int32_t>(h, CFrameTimer::m_playMilliseconds);
}

// Folds the clock's own fields first, then hands the running value through the gameplay classes,
// each of which folds its own state. A new class can join anywhere in the chain, but its position
// becomes part of the result.
uint64_t HashGameplay(uint64_t h) {
  h = Mix<uint8_t>(h, CGameClock::s_hours);
  h = Mix<uint8_t>(h, CGameClock::s_minutes);
  h = Mix<uint16_t>(h, CGameClock::s_seconds);
  h = Mix<int32_t>(h, CGameClock::s_days);
  // Reduced to exactly 1 or 0, so one byte is folded with one value for each of the two states.
  h = Mix<uint8_t>(h, CGameClock::s_stopped ? 1 : 0);
  // Nested calls run from the inside out: pickups, then weather, then the time cycle. The lines
  // below read the same way, so rearranging the nesting changes the hash.
  h = CTimeCycle::HashState(CWeather::HashState(CPickups::HashState(h)));
  h = CShopManager::HashState(SplashScreen::HashState(h));
  h = CStopSigns::HashState(CheatCodeManager::HashState(CChapterInfo::HashState(h)));
  h = CWindowGlows::HashState(CScriptEffects::HashState(CFireManager::HashState(h)));
  h = CStats::HashState(CPlayerItems::HashState(CCollectiblesMgr::HashState(h)));
  h = CUnlocks::HashState(CBulletinBoard::HashState(CWeaponInventory::HashState(h)));
  h = CMissionTriggerMgr::HashState(CPunishmentSystem::HashState(h));
  return CMissionVehicleTriggers::HashState(h);
}

// The slots' missions and states and every mission's status.
uint64_t HashStory(uint64_t h) {
  // Primary slot first, then secondary. Both pointers are read directly, so the mission manager
  // has to supply both slots whenever the hash is taken.
  for (const CMissionSlot* s : {CMissionMgr::GetPrimarySlot(), CMissionMgr::GetSecondarySlot()}) {
    h = Mix<int32_t>(h, s->mission);
    h = Mix<int32_t>(h, s->state);
  }
  // Every mission adds five bytes in index order: two for attempts, two for passes, one for flags.
  // Ten missions add 50 bytes; with no missions the loop leaves the hash as it was.
  for (int32_t i = 0; i < CMissionMgr::GetNumMissions(); ++i) {
    const CMissionStatus& st = *CMissionMgr::GetMissionStatus(i);
    h = Mix<uint16_t>(h, st.attempts);
    h = Mix<uint16_t>(h, st.passes);
    h = Mix<uint8_t>(h, st.flags);
  }
  // Lip-sync table first, then dialog speech, cutscenes and conversations, each continuing from
  // the value before it.
  h = CDialogSpeech::Hash(CLipSyncTable::Hash(h));
  return CConversationMgr::Hash(CCutsceneMgr::Hash(h));
}

uint64_t HashStreaming(uint64_t h) { return CStreaming::HashState(h); }
// The attribute-set tree's groups and sets.
uint64_t HashButes(uint64_t h) {
  // Only the two totals reach the hash, so a tree whose contents differ but whose counts agree
  // gives the same result.
  uint32_t groups = 0, sets = 0;
  CountButesTree(&groups, &sets);
  h = Mix<uint32_t>(h, groups);
  return Mix<uint32_t>(h, sets);
}
// Dictionaries known and loaded, their textures and estimated bytes.
uint64_t HashTextures(uint64_t h) {
  // Totals again, not texture contents: swapping one dictionary for another with equal counts and
  // size goes unnoticed here.
  h = Mix<int32_t>(h, CTxdStore::CountUsedSlots());
  h = Mix<int32_t>(h, CTxdStore::CountLoadedSlots());
  h = Mix<uint32_t>(h, CTxdStore::CountTextures());
  return Mix<uint32_t>(h, CTxdStore::GetTotalSize());
}
uint64_t HashWorld(uint64_t h) { return CWorld::HashState(h); }

// The shared random streams, read without advancing them.
uint64_t HashRandom(uint64_t h) {
  // Both generators are folded separately, so runs that drew differently from either one can be
  // told apart here even while the rest of their state still agrees.
  h = Mix<uint32_t>(h, plat::CRandState());
  return Mix<uint32_t>(h, g_randomGenerator.GetSeed());
}
// Back to where a fresh process starts: the C library at seed 1, the game's
// own generator at seed 0.
void ResetRandom() {
  // Standard C makes rand without an earlier srand behave as if seeded with 1, hence 1 here and
  // not 0.
  plat::CSRand(1);
  g_randomGenerator.SetSeed(0);
}

// One row covers both the streaming state and the handlers for streamed kinds. The animation
// groups' kind is registered again by WireGame, which ResetAllGameState calls last.
void ResetStreaming() {
  CStreaming::ResetState();
  ResetStreamedKindHandlers();
}

// A reader left running would make the next start-up's restart of it a
// different run.
void ResetStreamingReader() {
  // With no reader running there is nothing to stop, so a reset before the first start-up passes
  // straight through.
  if (CdStreamIsInitialised()) CdStreamShutdown();
}

// Rows cannot be moved freely. The streaming reader comes first so that it has stopped before the
// streaming row clears its state, and the notes inside mark two more dependencies. Moving a row
// that has a hash, or giving a hash to one without, changes the summary value for the same state.
// The demo row uses a captureless lambda, which converts to a plain function pointer, because
// RunDemoPhase needs an argument.
const GameStateEntry kEntries[] = {
    {"streaming reader", ResetStreamingReader, nullptr},
    {"frame timer", ResetFrameTimerState, HashFrameTimer},
    {"memory tags", ResetMemoryTagState, nullptr},
    {"controller settings", ResetControllerSettingsState, nullptr},
    {"pads", ResetPadState, HashPadState},
    {"preferences", ResetPreferencesState, nullptr},
    {"user input", ResetUserInputState, nullptr},
    {"texture dictionaries", ResetTxdStoreState, HashTextures},
    {"render states", ResetRenderStatesState, nullptr},
    {"entity draws", ResetEntityDrawState, nullptr},
    {"streaming", ResetStreaming, HashStreaming},
    {"collision store", CColStore::ResetState, CColStore::HashState},
    {"IPL store", CIplStoreI::ResetState, CIplStoreI::HashState},
    {"IPL loaders", ResetIplLoaderState, nullptr},
    {"object data", CObjectData::ResetState, nullptr},
    {"objects", CObject::ResetState, CObject::HashState},
    {"surface effects", CSurfaceEffectTable::ResetState, nullptr},
    {"world", CWorld::ResetState, HashWorld},
    {"doors and lockers", CDoorManager::ResetState, CDoorManager::HashState},
    {"rails", RailPools::ShutDown, nullptr},
    {"door props and highlights", PropAnimDoors::ResetState, nullptr},
    {"rides", CRides::ResetState, nullptr},
    {"accessories", CAccessoryManager::ResetState, nullptr},
    {"action-tree references", ResetActTreeRefPoolState, nullptr},
    {"weapon fire modifiers", ResetWeaponFireModifiers, nullptr},
    {"prop hold counts", ResetPropHoldCounts, nullptr},
    {"point-of-interest manager", CPOIManager::ResetState, nullptr},
    {"world data", ResetDatManagerState, nullptr},
    {"points of interest", ResetPOIState, nullptr},
    {"placed points of interest", CPOIStore::ResetState, nullptr},
    {"liquids", ResetLiquidState, nullptr},
    {"world collision", ResetWorldCollisionState, nullptr},
    {"vehicle models", ResetVehicleModelInfoState, nullptr},
    {"handling table", ResetHandlingManager, nullptr},
    {"vehicles", CBike::ResetStatics, CVehicle::HashState},
    {"traffic, generators and garages", ResetTrafficState, HashTrafficState},
    {"areas", ResetAreaState, HashAreaState},
    {"leaf effects", ResetLeafEffectState, nullptr},
    {"occlusion", ResetOcclusionState, nullptr},
    {"prop models", ResetPropAnimState, nullptr},
    {"random numbers", ResetRandom, HashRandom},
    // Before the trees: the game holds a controller playing its tree.
    {"dodgeball", ResetDodgeballState, nullptr},
    {"action trees", ResetButesState, HashButes},
    {"action-tree loader", ResetActionTreeLoaderState, nullptr},
    {"animation", ResetAnimationState, HashAnimationState},
    {"peds", ResetPedState, HashPedState},
    {"clothing", CClothingInventory::ResetState, CClothingInventory::HashState},
    {"civilian creation numbers", CCivilianPed::ResetCreationCounter, nullptr},
    {"ped AI", ResetAiState, HashAiState},
    {"path network", CPathNetwork::Construct, CPathNetwork::Hash},
    // Before the scripts: a lesson lets go of the script callback it holds.
    {"minigames", ResetMinigameState, HashMinigameState},
    {"scripts", ResetScriptState, HashScriptState},
    {"camera command switches", ResetCameraCommandState, HashCameraCommandState},
    {"player button lock", ResetPlayerCommandState, HashPlayerCommandState},
    {"camera", ResetCameraState, HashCameraState},
    {"effects", ResetEffectSystemState, HashEffectState},
    {"story", ResetStoryState, HashStory},
    {"gameplay", ResetGameplayState, HashGameplay},
    {"weapons", ResetWeaponState, HashWeaponState},
    {"render", ResetRenderState, nullptr},
    {"application", ResetZelkoMainState, nullptr},
    {"engine application", ResetEngineApplicationState, nullptr},
    {"text database", ResetTextDatabaseState, HashTextDatabase},
    {"fonts and text", ResetTextFontState, nullptr},
    {"front end", ResetFrontEndState, HashFrontEndState},
    {"HUD", ResetHudState, HashHudState},
    {"audio manager", ResetAudioManagerState, HashAudioManagerState},
    {"sound scripts", ResetSoundScriptState, HashSoundScriptState},
    {"sound command layer", QMXact_ResetState, QMXact_HashState},
    {"speaker levels", ResetSpeakerLevelState, nullptr},
    {"loading screen", ResetLoadingScreenState, nullptr},
    {"start-up", ResetStartupState, nullptr},
    {"game loop", ResetGameLoopState, nullptr},
    {"headless run", ResetHeadlessRunState, nullptr},
    {"game", ResetGameState, nullptr},
    {"demo", [] { RunDemoPhase(&DemoPhases::resetState); }, HashDemoSceneState},
    {"demo actor", nullptr, HashDemoActorState},
    {"credit lines", ResetCreditState, nullptr},
    {"game logic", ResetGameLogicState, nullptr},
    {"display settings", ResetDisplaySettingsState, nullptr},
};
}  // namespace

// The count is optional: pass null to get only the rows. The table is static and constant, so the
// pointer stays valid for the whole run and the caller must not free it.
const GameStateEntry* GameStateEntries(size_t* count) {
  // Works only on the array itself; applied to the returned pointer, the same division would not
  // give the row count.
  if (count) *count = sizeof kEntries / sizeof kEntries[0];
  return kEntries;
}

void ResetAllGameState() {
  // The demo row runs here with whatever phase table was installed before this call, since
  // InstallDemoPhases runs again only inside WireGame below.
  for (const GameStateEntry& e : kEntries)
    if (e.reset) e.reset();
  // Tests may have swapped services; start from the registered set, whose
  // providers make their state afresh.
  WireGame();
}

uint64_t HashAllGameState() {
  // Starting from the same constant on each call lets two calls over equal state be compared
  // directly.
  uint64_t h = kFnvOffset;
  // Each result seeds the next row, so an early difference carries through to the end. Rows with a
  // null hash leave the value alone: a change in the liquids, for example, does not show.
  for (const GameStateEntry& e : kEntries)
    if (e.hash) h = e.hash(h);
  return h;
}
