#include "app/demo_phases.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/core/pad_buttons.h"
#include "app/demo_ambient.h"
#include "app/demo_areas.h"
#include "app/demo_ai.h"
#include "app/demo_bike.h"
#include "app/demo_board.h"
#include "app/demo_car.h"
#include "app/demo_effects.h"
#include "app/demo_conversation.h"
#include "app/demo_darts_lock.h"
#include "app/demo_cutscene.h"
#include "app/demo_menus.h"
#include "app/demo_minigames.h"
#include "app/demo_mission.h"
#include "app/demo_photo.h"
#include "app/demo_props.h"
#include "app/demo_fairground.h"
#include "app/demo_garage.h"
#include "app/demo_lawn.h"
#include "app/demo_races.h"
#include "app/demo_ped_cycles.h"
#include "app/demo_dodgeball.h"
#include "app/demo_ped_fight.h"
#include "app/demo_actor.h"
#include "app/demo_scene.h"
#include "app/demo_sign.h"
#include "app/demo_tag.h"
#include "app/demo_social.h"
#include "app/demo_sound.h"
#include "app/demo_shop.h"
#include "app/demo_sounds.h"
#include "app/demo_greeting.h"
#include "app/demo_throw.h"
#include "app/demo_traffic.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "app/demo_world_managers.h"
#include "app/headless_run.h"
#include "ai/paths/stimulus_manager.h"
#include "frontend/front_end.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/punishment_system.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "services/hud_service.h"
#include "services/weapon_service.h"
#include "world/region/area_transitions.h"
#include "world/models/model_info.h"

namespace {
// The start menu on the title; the story is picked on its last frame.
constexpr uint32_t kTitleFrames = 30;
// The walk is done by frame 45; the door's transition follows.
constexpr uint32_t kWalkFrames = 60;
// The mission's student reaches the goal 25 frames after its start.
constexpr uint32_t kMissionFrames = 40;
// The mission's script holds its camera shot, then hands back.
constexpr uint32_t kScriptShotFrames = 90;
// The engine test scene's box, drawn with its two-pass effect.
constexpr uint32_t kEffectBoxFrames = 30;
// The clock passes noon; the run ends on a frame with the chimney's smoke in
// the air.
constexpr uint32_t kYardFrames = 140;
// The player's strike, the civilian closing in, blows, blocks and a dodge, then both back
// on their walk.
constexpr uint32_t kPedFightFrames = 180;
// A lesson's worth of high-risk school rules: the player's swing at a civilian costs it
// points.
constexpr uint32_t kSchoolFrames = 60;
// The lock, the throw at frame 30 and its flight, then the lock let go.
constexpr uint32_t kThrowFrames = 150;
// Options opened and left, the controls looked at, a save to slot 1 (its
// store takes three seconds), slot 1 loaded from the load screen (three
// seconds again), the menu closed.
constexpr uint32_t kMenusFrames = 400;
// The walk to the bike, the ride with its hop, the stop and the get-off.
constexpr uint32_t kBikeFrames = 300;
// Into the car, away, a corner, the brake and out.
constexpr uint32_t kCarFrames = 300;
// Ahead, to the right and back, a third each.
constexpr uint32_t kPedCyclesFrames = 90;
// The teleport back out to the yard, then the follow camera settles behind
// the standing player.
constexpr uint32_t kWorldViewFrames = 60;
// On the board: the push, a carve, a kick turn and the stop, the step off; then the grind
// along the yard's rail to its end and the walk off.
constexpr uint32_t kBoardFrames = 240;
// Out of the dormitory to stand under the yard's spot light; the follow
// camera swings round behind the player to the tower by the magenta light.
constexpr uint32_t kAreaLightsFrames = 40;
// Cars and a bike appear on the road loop ahead and drive it; one is sent to the yard.
constexpr uint32_t kTrafficFrames = 300;
// The walk up to the garage, its door opening, the bike ridden out and back in, the walk off and
// the door shutting on it; then back to where the traffic left the player.
constexpr uint32_t kGarageFrames = 220;
// The player walks east past the tower with blips on it and the shed.
constexpr uint32_t kRadarFrames = 60;
// The full-screen map, then back to play.
constexpr uint32_t kMapFrames = 60;
// The pause menu, Options opened and the music lowered two steps.
constexpr uint32_t kOptionsFrames = 90;
// Options left for the pause menu, which holds.
constexpr uint32_t kPauseFrames = 30;
// The camera up, a photo taken and kept (the store's message stays three
// seconds), the viewfinder again.
constexpr uint32_t kPhotoFrames = 150;
// The map, then the album looked through from the pause menu.
constexpr uint32_t kAlbumFrames = 90;
// The chimney's smoke starts, the player lands in a puff of dust, both play.
constexpr uint32_t kEffectsFrames = 120;
// The lamp's sparks fly and fall, with the smoke behind them.
constexpr uint32_t kSparksFrames = 90;
// The demo cutscene's three seconds and a little more.
constexpr uint32_t kCutsceneFrames = 100;
// Two lines and the shots between them, the leader's mouth moving.
constexpr uint32_t kConversationFrames = 150;
// Ambient peds appear on the loop and wander it, then fade out past the cull distance.
constexpr uint32_t kAmbientFrames = 150;
// Three pickups collected, a fire lit and sprayed out, then a comic bought.
constexpr uint32_t kPickupsFrames = 200;
// Six o'clock and heavy rain, then the weather let go: rain clearing through cloud.
constexpr uint32_t kRainFrames = 200;
// Noon and sun at once.
constexpr uint32_t kClearFrames = 10;
// The teleport to the yard's north-west corner, then the follow camera
// settles behind the standing player.
constexpr uint32_t kSkyViewFrames = 40;
constexpr uint32_t kLessonFrames = 360;
// The chemistry lesson's three presses, then its banner.
constexpr uint32_t kChemFrames = 60;
// The chemistry grades over the banner; slot 0 saved as the row ends.
constexpr uint32_t kGradesFrames = 60;
// Two maths questions, each answered by pointing at the right answer and picking it.
constexpr uint32_t kMathFrames = 50;
// Two flags carried from the tray to their countries on the level-1 map and pinned.
constexpr uint32_t kGeographyFrames = 180;
// The art lesson's fade, instructions and prompt, then one line across the
// canvas claiming its bottom rows, shown in colour to the row's end.
constexpr uint32_t kArtFrames = 300;
// The frog's four feet pinned, each pin fetched from the tray after the
// magnifier, then the scalpel halfway down the belly's middle.
constexpr uint32_t kBiologyFrames = 312;
// The music lesson's instructions, then the chart's notes falling to the
// song, the first ones hit in their perfect zones.
constexpr uint32_t kMusicFrames = 300;
// A lap of the road loop on foot against the second civilian on a bike: the player's lap
// takes about 150 frames, then it stands past the finish line; the AI racer finishes second
// at about frame 1030.
constexpr uint32_t kRaceFrames = 1080;
// The cabinet's script game: drops fall and the paddle catches them; the score is entered.
constexpr uint32_t kCabinetFrames = 300;
// Three penalty kicks, each aimed and taken.
constexpr uint32_t kSoccerFrames = 240;
// The carnival stalls in turn: counted throws, an aimed dunk, floating scores, striker taps.
constexpr uint32_t kStallsFrames = 400;
// One dart: the reticle let drift, thrown, and the dart stuck with its score.
constexpr uint32_t kDartsFrames = 120;
// Four timed stick prompts, three made and one let pass.
constexpr uint32_t kKeepUpsFrames = 180;
// The padlock spins in and is opened on its default combination with the right stick.
constexpr uint32_t kLockFrames = 150;
// A short dodgeball match: the nine set on the court, four throws, the winner read.
constexpr uint32_t kDodgeballFrames = 400;
// The mower driven over the lawn, a strip cut past the job's minimum.
constexpr uint32_t kLawnFrames = 300;
// The player walks up to the yard's bin until its use prompt shows.
constexpr uint32_t kPropsFrames = 150;
// The walk to the notice board, the card's flight and its message read, then the exit.
constexpr uint32_t kSignFrames = 120;
// The stand before the tag spot, its spray and the tag filling in.
constexpr uint32_t kTagFrames = 90;
// The second civilian walks the yard's patrol path through its AI tree.
constexpr uint32_t kErrandsFrames = 60;
// The two civilians meet and talk through an exchange.
constexpr uint32_t kSocialFrames = 60;
// Past the machine, into the dormitory and out to the town clock, which strikes noon.
constexpr uint32_t kSoundsFrames = 150;
// A civilian steps up to the player and greets it, its subtitle on the message line.
constexpr uint32_t kGreetingFrames = 90;
// Into the clothing store, a shirt bought and worn, and back.
constexpr uint32_t kShopFrames = 200;
// As GAME_FRAMES is bounded.
constexpr uint32_t kMaxScreenshotFrame = 100000000;

constexpr uint32_t kWalkFirst = 1 + kTitleFrames;
constexpr uint32_t kMissionFirst = kWalkFirst + kWalkFrames;
constexpr uint32_t kScriptShotFirst = kMissionFirst + kMissionFrames;
constexpr uint32_t kEffectBoxFirst = kScriptShotFirst + kScriptShotFrames;
constexpr uint32_t kThrowFirst = kEffectBoxFirst + kEffectBoxFrames;
constexpr uint32_t kMenusFirst = kThrowFirst + kThrowFrames;
constexpr uint32_t kBikeFirst = kMenusFirst + kMenusFrames;
constexpr uint32_t kCarFirst = kBikeFirst + kBikeFrames;
constexpr uint32_t kPedCyclesFirst = kCarFirst + kCarFrames;
constexpr uint32_t kAreaLightsFirst = kPedCyclesFirst + kPedCyclesFrames;
constexpr uint32_t kWorldViewFirst = kAreaLightsFirst + kAreaLightsFrames;
constexpr uint32_t kTrafficFirst = kWorldViewFirst + kWorldViewFrames;
constexpr uint32_t kGarageFirst = kTrafficFirst + kTrafficFrames;
constexpr uint32_t kRadarFirst = kGarageFirst + kGarageFrames;
constexpr uint32_t kMapFirst = kRadarFirst + kRadarFrames;
constexpr uint32_t kOptionsFirst = kMapFirst + kMapFrames;
constexpr uint32_t kPauseFirst = kOptionsFirst + kOptionsFrames;
constexpr uint32_t kPhotoFirst = kPauseFirst + kPauseFrames;
constexpr uint32_t kAlbumFirst = kPhotoFirst + kPhotoFrames;
constexpr uint32_t kEffectsFirst = kAlbumFirst + kAlbumFrames;
constexpr uint32_t kSparksFirst = kEffectsFirst + kEffectsFrames;
constexpr uint32_t kAmbientFirst = kSparksFirst + kSparksFrames;
constexpr uint32_t kCutsceneFirst = kAmbientFirst + kAmbientFrames;
constexpr uint32_t kConversationFirst = kCutsceneFirst + kCutsceneFrames;
constexpr uint32_t kPickupsFirst = kConversationFirst + kConversationFrames;
constexpr uint32_t kRainFirst = kPickupsFirst + kPickupsFrames;
constexpr uint32_t kClearFirst = kRainFirst + kRainFrames;
constexpr uint32_t kSkyViewFirst = kClearFirst + kClearFrames;
constexpr uint32_t kErrandsFirst = kSkyViewFirst + kSkyViewFrames;
constexpr uint32_t kSocialFirst = kErrandsFirst + kErrandsFrames;
constexpr uint32_t kPedFightFirst = kSocialFirst + kSocialFrames;
constexpr uint32_t kSchoolFirst = kPedFightFirst + kPedFightFrames;
constexpr uint32_t kLessonFirst = kSchoolFirst + kSchoolFrames;
constexpr uint32_t kChemFirst = kLessonFirst + kLessonFrames;
constexpr uint32_t kGradesFirst = kChemFirst + kChemFrames;
constexpr uint32_t kMathFirst = kGradesFirst + kGradesFrames;
constexpr uint32_t kGeographyFirst = kMathFirst + kMathFrames;
constexpr uint32_t kArtFirst = kGeographyFirst + kGeographyFrames;
constexpr uint32_t kBiologyFirst = kArtFirst + kArtFrames;
constexpr uint32_t kMusicFirst = kBiologyFirst + kBiologyFrames;
constexpr uint32_t kRaceFirst = kMusicFirst + kMusicFrames;
constexpr uint32_t kCabinetFirst = kRaceFirst + kRaceFrames;
constexpr uint32_t kSoccerFirst = kCabinetFirst + kCabinetFrames;
constexpr uint32_t kStallsFirst = kSoccerFirst + kSoccerFrames;
constexpr uint32_t kDartsFirst = kStallsFirst + kStallsFrames;
constexpr uint32_t kKeepUpsFirst = kDartsFirst + kDartsFrames;
constexpr uint32_t kLockFirst = kKeepUpsFirst + kKeepUpsFrames;
constexpr uint32_t kDodgeballFirst = kLockFirst + kLockFrames;
constexpr uint32_t kLawnFirst = kDodgeballFirst + kDodgeballFrames;
constexpr uint32_t kPropsFirst = kLawnFirst + kLawnFrames;
constexpr uint32_t kBoardFirst = kPropsFirst + kPropsFrames;
constexpr uint32_t kSignFirst = kBoardFirst + kBoardFrames;
constexpr uint32_t kTagFirst = kSignFirst + kSignFrames;
constexpr uint32_t kSoundsFirst = kTagFirst + kTagFrames;
constexpr uint32_t kGreetingFirst = kSoundsFirst + kSoundsFrames;
constexpr uint32_t kShopFirst = kGreetingFirst + kGreetingFrames;
constexpr uint32_t kYardFirst = kShopFirst + kShopFrames;

// The earlier rows end inside the dormitory, whose area streams the yard
// out: the player is taken back outside to stand under the yard's spot
// light, facing the tower to the south-east.
const CVector kAreaLightsSpot(-14.0f, 8.0f, 1.0f);
const CVector kTower(0.0f, 0.0f, 0.0f);
void StepAreaLights() {
  ReleaseDemoWalkStick();
  if (HeadlessFramesRun() != kAreaLightsFirst) return;
  const CVector to = kTower - kAreaLightsSpot;
  AreaTransitionManager::RequestTeleport(kAreaLightsSpot, std::atan2(-to.x, to.y), 0, false);
}

// Then north-west of the tower, where the player stands; the follow camera
// behind it looks over the yard to the tower.
const CVector kWorldViewSpot(-13.5f, 26.7f, 1.0f);
void StepWorldView() {
  ReleaseDemoWalkStick();
  if (HeadlessFramesRun() == kWorldViewFirst)
    AreaTransitionManager::RequestTeleport(kWorldViewSpot, 0.0f, 0, false);
}

// North-west of the lamp, turned towards it and the mission's goal beyond;
// the follow camera keeps the way it looked, over open ground, so the sky
// fills the picture's upper part.
const CVector kSkyViewSpot(-20.0f, 35.0f, 1.0f);
const CVector kSkyViewLookAt(-12.5f, 21.0f, 1.0f);
// A pointer floats on the open ground ahead while the sky is shown, and a shop's ground icon
// lies beside it, each asked for every frame as a script's blip asks. (A marker arrow would draw
// its flicker from the shared random stream and move what every later row draws.)
const CVector kSkyViewMark(-20.0f, 37.5f, 1.0f);
const CVector kSkyViewIcon(-18.5f, 37.0f, 1.0f);
void MarkSkyViewSpot() {
  svc::Hud().RequestWorldMarker(5, kSkyViewMark, 1.0f, 0.0f);
  svc::Hud().RequestWorldMarker(6, kSkyViewIcon, 1.0f, 0.0f);
}

void StepSkyView() {
  ReleaseDemoWalkStick();
  MarkSkyViewSpot();
  if (HeadlessFramesRun() != kSkyViewFirst) return;
  const CVector to = kSkyViewLookAt - kSkyViewSpot;
  AreaTransitionManager::RequestTeleport(kSkyViewSpot, std::atan2(-to.x, to.y), 0, false);
}

// The player stands while the civilian walks.
void StepErrands() {
  ReleaseDemoWalkStick();
  StepDemoErrands();
}

// Free roaming: the cutscene goes and the area script sets the yard's patrol going.
void StepYard() {
  FinishDemoCutscene();
  StartDemoYardPatrol();
}

// The school rules turn high-risk for the row, as a script does for a lesson, and back as it
// ends; meanwhile the player swings at the first civilian, which sees it.
constexpr int32_t kSwingStimulus = 14;
void StepDemoSchool() {
  ReleaseDemoWalkStick();
  const uint32_t frame = HeadlessFramesRun();
  if (frame == kSchoolFirst) {
    CPunishmentSystem::SetHighRisk(true);
    // A character offers the lesson's talk beside the player: its blip stays for the run.
    if (CPlayerPed* player = FindPlayerPed()) {
      CharacterTrigger talk;
      talk.position = player->GetPosition() + CVector(4.0f, 0.0f, 0.0f);
      talk.strict = false;
      CMissionTriggerMgr::AddTrigger(talk);
    }
  }
  if (frame == kSchoolFirst + 10)
    if (CPlayerPed* player = FindPlayerPed(); player && DemoCivilian(0))
      CBroadcastStimulusManager::AddStimulus(kSwingStimulus, player->AsEntity(),
                                             DemoCivilian(0)->AsEntity(), nullptr, -1.0f, -1.0f);
  // The player's record, the school's points with it, goes to slot 0 as the lesson ends.
  if (frame + 1 == kSchoolFirst + kSchoolFrames) {
    CPunishmentSystem::SetHighRisk(false);
    SaveDemoSlot0();
  }
}

HUDRadar* DemoRadar() { return HUDManager::Get<HUDRadar>(kHudRadar); }

// Blips on the tower and the shed as the phase starts, and the sling in the
// player's hands, then a few steps east; the blips stay for the rest of the run.
constexpr float kRadarStopX = -18.0f;
constexpr uint32_t kRadarWheelFrame = kRadarFrames - 12;
void StepDemoRadar() {
  HUDRadar* radar = DemoRadar();
  if (radar && HeadlessFramesRun() == kRadarFirst) {
    radar->AddBlipForCoord(4, CVector(0.0f, 0.0f, 0.5f), 0, 1, 0, false);
    radar->AddBlipForCoord(4, CVector(310.0f, -75.0f, 2.0f), 0, 1, 8, false);
    // The player picks up the sling and chooses it, as a script's weapon command does.
    if (CPlayerPed* player = FindPlayerPed()) {
      const int32_t sling = CModelInfo::GetModelIndexByName("demo_sling");
      if (sling >= 0) {
        svc::Weapons().AddAmmo(player, sling, 1, false);
        svc::Hud().SelectHudWeapon(sling);
      }
    }
  }
  // The wheel opened on the shoulder: built round the empty hands the player
  // holds, it steps on to the sling and still shows as the row ends.
  if (HeadlessFramesRun() == kRadarFirst + kRadarWheelFrame) PressDemoWalkButton(kPadLeftShoulder);
  if (GetDemoWalkPosition().x < kRadarStopX)
    HoldDemoWalkStick(CVector(1.0f, 0.0f, 0.0f), 0.3f);
  else
    ReleaseDemoWalkStick();
}

// The full-screen map view for the phase; play again on its last frame.
void StepDemoMap() {
  ReleaseDemoWalkStick();
  HUDRadar* radar = DemoRadar();
  if (!radar) return;
  const uint32_t frame = HeadlessFramesRun();
  if (frame == kMapFirst) radar->SetViewMode(2);
  if (frame + 1 == kMapFirst + kMapFrames) radar->SetViewMode(0);
}

// The timeline. A later show adds its row before the yard, which stays last:
// the default run ends free-roaming in the yard at noon.
const DemoPhaseRow kTimeline[] = {
    // The game opens at the title's start menu; the scripted pad picks the
    // story as the row ends, and play starts.
    {"title", 1, kTitleFrames, StepDemoTitle},
    // The scripted stick walks the player out to the shed, home and into the
    // dormitory's door.
    {"walk", kWalkFirst, kWalkFrames, StepDemoWalk},
    // The demo mission, started on the phase's first frame: its student walks
    // to the goal. The player stands.
    {"mission", kMissionFirst, kMissionFrames, StartDemoMission},
    // The mission's script camera holds one shot of the goal, then hands the
    // view back to the player as the row ends and the mission passes.
    {"script-shot", kScriptShotFirst, kScriptShotFrames, nullptr},
    // The camera on the engine test scene's checkered box, lit and rimmed by
    // its effect's two passes. The player stands.
    {"effect-box", kEffectBoxFirst, kEffectBoxFrames, nullptr},
    // The player holds the lock on the nearest ped, throws a ball at its aim
    // point and lets the lock go.
    {"throw", kThrowFirst, kThrowFrames, StepDemoThrow},
    // The pause menu, stepped down to Options, which opens and is left, then
    // to the controls; at a save point the game is saved to slot 1, and the
    // load screen lists it; the menu closes and play goes on.
    {"menus", kMenusFirst, kMenusFrames, StepDemoMenus},
    // The player walks to the demo bike, rides it down a slab of ground with
    // a turn each way and a hop, stops and gets off; the bike stays there.
    {"bike", kBikeFirst, kBikeFrames, StepDemoBike},
    // The player gets into the demo car beside it, drives up a slab of ground, takes a corner to
    // the right, brakes to a stop and gets out; the car stays there.
    {"car", kCarFirst, kCarFrames, StepDemoCar},
    // The player, facing one way, walks ahead, steps to its right and backs
    // up beside the civilians: its forward, sideways and backward cycles.
    {"ped-cycles", kPedCyclesFirst, kPedCyclesFrames, StepDemoPedCycles},
    // The streamed world through the game's camera: the player is taken out
    // to the yard and stands, the follow camera behind it, the buildings in
    // view drawn with the world's effect.
    // The world as the scan decides it, lit by the yard's area lights: the
    // player stands under the shadow-casting spot light and the camera turns
    // to the tower, its wall and the ground by it lit magenta.
    {"area-lights", kAreaLightsFirst, kAreaLightsFrames, StepAreaLights},
    {"world-view", kWorldViewFirst, kWorldViewFrames, StepWorldView},
    // Ambient traffic on the road loop ahead of the standing player; one car is sent to the
    // yard halfway through.
    {"traffic", kTrafficFirst, kTrafficFrames, StepDemoTraffic},
    // The player walks up to the garage north-east of the road loop, which opens on its bike;
    // it rides the bike out and back in, gets off and walks off, and the door shuts and keeps
    // the bike (the next slot-0 save holds it). Then it is taken back.
    {"garage", kGarageFirst, kGarageFrames, StepDemoGarage},
    // Blips on the tower and the shed; the player walks east under the
    // radar's orange tiles.
    {"radar", kRadarFirst, kRadarFrames, StepDemoRadar},
    // The full-screen map view, then back to play.
    {"map", kMapFirst, kMapFrames, StepDemoMap},
    // The pause menu again, Options opened and the music lowered two steps;
    // Options stays open.
    {"options", kOptionsFirst, kOptionsFrames, StepDemoOptions},
    // Options left (its settings written) for the pause menu, which holds;
    // play resumes as the yard starts.
    {"pause", kPauseFirst, kPauseFrames, StepDemoPause},
    // The player raises the camera in first person and photographs the yard;
    // the photo is kept in the album and the viewfinder is up again.
    {"photo", kPhotoFirst, kPhotoFrames, StepDemoPhoto},
    // The camera down; the map from the select menu, then the pause menu's
    // album with the new photo shown large. Play goes on as the next row
    // starts.
    {"album", kAlbumFirst, kAlbumFrames, StepDemoAlbum},
    // Smoke rises from the chimney north of the yard and stays for the rest
    // of the run; the player lands in a puff of dust.
    {"effects", kEffectsFirst, kEffectsFrames, StepDemoEffects},
    // The broken lamp in front of the chimney spits cyan sparks, which fall
    // and are gone by the row's end; dust rises at the player's feet.
    {"sparks", kSparksFirst, kSparksFrames, StepDemoSparks},
    // The player looks south over the sidewalk loop from its north while ambient nerds and
    // students appear on its far half and wander it; then it stands far north, past the cull
    // distance, while they fade out, and comes back to a second lot on the loop.
    {"ambient", kAmbientFirst, kAmbientFrames, StepDemoAmbient},
    // The demo cutscene: its camera path past the tower, its two subtitles
    // on the audio clock; the game clock stands still.
    {"cutscene", kCutsceneFirst, kCutsceneFrames, StepDemoCutscene},
    // The cutscene deleted, a civilian and the player talk: the conversation
    // camera's shots, the leader's lips; the game clock stands still.
    {"conversation", kConversationFirst, kConversationFrames, StepDemoConversation},
    // Pickups at the player's feet are collected one by one; a window pane glows and a script
    // effect smokes north of the player; a fire is lit beside it and sprayed out.
    {"pickups", kPickupsFirst, kPickupsFrames, StepDemoPickups},
    // The main script sets six o'clock and forces heavy rain, which splashes round the camera,
    // then lets the weather go: the rain starts clearing through cloud.
    {"rain", kRainFirst, kRainFrames, StepDemoRain},
    // The script sets noon and sun at once, so the yard is dry at noon.
    {"clear", kClearFirst, kClearFrames, StepDemoClear},
    // The sky at noon over the yard: its gradient, the dome, the sun's
    // coronas and the horizon band, the HUD over them; the player stands.
    {"sky-view", kSkyViewFirst, kSkyViewFrames, StepSkyView},
    // The player stands while the second civilian sets off round the yard's patrol path, once
    // through, carried by the AI tree's path node; it walks on through the yard.
    {"errands", kErrandsFirst, kErrandsFrames, StepErrands},
    // The second civilian comes up beside the first and the two talk through
    // an exchange, turn by turn; late in it the player runs a few steps back,
    // raising the alertness, and is put back where it stood.
    {"social", kSocialFirst, kSocialFrames, [] { StepDemoSocial(kSocialFirst, kSocialFrames); }},
    // The player strikes the first civilian, which takes one of the player's fight tokens,
    // closes to its place and trades blows with it, blocking and dodging, while the second
    // stands cheering in a ring round them; both go back to their walk as the row ends.
    {"ped-fight", kPedFightFirst, kPedFightFrames,
     [] { StepDemoPedFight(kPedFightFirst, kPedFightFrames); }},
    // The school rules in high-risk mode: the player's swing is an offence, charged with the
    // trouble meter's message; its points stay on the player's record.
    {"school", kSchoolFirst, kSchoolFrames, StepDemoSchool},
    // The English lesson over the yard: its instructions answered, every word
    // typed and found, then the grades until the player leaves them.
    {"mg-english", kLessonFirst, kLessonFrames, StepDemoLessons},
    // The chemistry lesson: its three timed presses, each made in its window, and the
    // passed banner.
    {"mg-chem", kChemFirst, kChemFrames, StepDemoChem},
    // The chemistry grades: the veil, the gold subject, five columns, under the banner; the
    // English score enters the table as "ZQX" and the record is saved to slot 0 again.
    {"mg-grades", kGradesFirst, kGradesFrames, StepDemoGrades},
    // The maths lesson: an equation and a count of circles, each answered right with the
    // cursor; the board stays up with its full score to the row's end.
    {"mg-maths", kMathFirst, kMathFrames, StepDemoMath},
    // The geography lesson at level 1: its instructions answered, Italy's and
    // Germany's flags carried from the tray and pinned; the map stays up to the row's end.
    {"mg-geography", kGeographyFirst, kGeographyFrames, StepDemoGeography},
    // The art lesson over its picture: the instructions and prompt left, the brush walks the
    // border to the left side and draws one line across, closed over a low bar of the
    // canvas, which shows in colour to the row's end.
    {"mg-art", kArtFirst, kArtFrames, StepDemoArt},
    // The biology lesson on the frog: the magnifier taken up, the four feet pinned, and the
    // first cut down the belly half made as the row ends.
    {"mg-biology", kBiologyFirst, kBiologyFrames, StepDemoBiology},
    // The music lesson for one player: its instructions answered, the ten-note chart falls
    // to the song and the first notes are hit; notes still fall as the row ends.
    {"mg-music", kMusicFirst, kMusicFrames, StepDemoMusic},
    // A race of one lap round the yard's road loop: the player runs from the grid at each
    // checkpoint in turn, past a boost pad and through a gate, against the second civilian,
    // who rides a bike along the course under its racing track; the race goes as the row ends.
    {"mg-race", kRaceFirst, kRaceFrames, StepDemoRace},
    // The arcade cabinet's own script game over the yard: drops fall between the cabinet's
    // borders under the scan-line overlay and the paddle catches them; the script enters its
    // score in high-score game 0 and ends the game.
    {"mg-cabinet", kCabinetFirst, kCabinetFrames, StepDemoCabinet},
    // The penalty kick: a goal ahead of the player with three targets and the first civilian
    // as its keeper; the aim mark is steered three times and each kick taken.
    {"mg-soccer", kSoccerFirst, kSoccerFrames, StepDemoSoccer},
    // The carnival stalls over the yard: three balls thrown at the ball toss, the dunk tank's
    // cursor wandering until the throw, three scores floating up from the gallery's targets,
    // and the striker's meter tapped, its prompt pulsing, to the row's end.
    {"mg-stalls", kStallsFirst, kStallsFrames, StepDemoStalls},
    // Darts: the reticle wanders over the board from below its centre and is thrown;
    // the dart sticks in the board ahead, leaving its mark and its score rising from it.
    {"mg-darts", kDartsFirst, kDartsFrames, StepDemoDarts},
    // Keep-ups: four stick prompts over the sticks' icons, each in its window; three are
    // made (each called back a frame after), the third let pass and called back as missed.
    {"mg-keepups", kKeepUpsFirst, kKeepUpsFrames, StepDemoKeepUps},
    // Lock picking: the padlock spins in at the right, and the right stick turns its dial down
    // to 16, up past a full turn to 30 and down to 36; the shackle springs and the lock goes.
    {"mg-lock", kLockFirst, kLockFrames, StepDemoLock},
    // Dodgeball on the yard's court, seen from behind team 0 with the match timer: the player
    // leads team 0 against eight civilians, throws at each of team 1 in turn and puts them
    // out; the winner is read and the game ended, and the follow camera comes back.
    {"mg-dodgeball", kDodgeballFirst, kDodgeballFrames, StepDemoDodgeball},
    // Lawn mowing: a grass lawn beside the player with the mower parked on it; the player
    // rides it north up the middle, the tufts falling behind it, past the job's minimum share.
    {"mg-lawn", kLawnFirst, kLawnFrames, StepDemoLawn},
    // The player is taken to the bin in the yard's south-west corner and walks up to it, looking
    // for props as it goes, until the bin's use prompt shows.
    {"props", kPropsFirst, kPropsFrames, StepDemoProps},
    // The player rides the board down a slab of the yard, pushing, carving and kicking round,
    // brakes and steps off; then grinds the yard's rail to its end and walks off, and is put
    // back where it stood.
    {"board", kBoardFirst, kBoardFrames, StepDemoBoard},
    // The player walks up to the notice board east of the bin and reads it: the card flies in
    // with its message and the game pauses under it until the exit button closes it.
    {"sign", kSignFirst, kSignFrames, StepDemoSign},
    // The player stands before the wall east of the notice board and its tag spot is sprayed:
    // the tag streams in and fills in from its left end.
    {"tag", kTagFirst, kTagFrames, StepDemoTag},
    // The world's sounds: the player walks east past the yard's humming machine, is taken into
    // the dormitory (its bed, its room's reverb) and out to the square north of the machine,
    // where the town clock, set to two minutes to noon, strikes twelve; then it is put back.
    {"sounds", kSoundsFirst, kSoundsFrames, StepDemoSounds},
    // The first civilian steps up in front of the player and greets it: the line is heard
    // from it, its mouth moves with the line and the subtitle shows; then it goes back.
    {"greeting", kGreetingFirst, kGreetingFrames, StepDemoGreeting},
    // The clothing store: the player is taken into the rich clothing store, the store's
    // screen offers the blue shirt, shows it on the player, buys it and closes, and the
    // player, rebuilt in the blue shirt, is put back.
    {"shop", kShopFirst, kShopFrames, StepDemoShop},
    // Free roaming in the yard until noon; the cutscene is deleted as it starts and a
    // student sets off on the yard's patrol path.
    {"yard", kYardFirst, kYardFrames, StepYard},
};
constexpr size_t kRows = sizeof kTimeline / sizeof kTimeline[0];

// The scripted input of the phase that holds the frame being played (the
// front end has counted it before the game's update).
void StepPhaseInput() {
  const DemoPhaseRow* row = DemoPhaseAt(HeadlessFramesRun());
  if (row && row->input) row->input();
}
}  // namespace

const DemoPhaseRow* GetDemoTimeline(size_t* count) {
  *count = kRows;
  return kTimeline;
}

uint32_t DemoTimelineFrames() {
  return kTimeline[kRows - 1].firstFrame + kTimeline[kRows - 1].frames - 1;
}

namespace {
// No row holds a frame at or past the latest end of any row.
uint64_t TimelineEnd() {
  static const uint64_t end = [] {
    uint64_t e = 0;
    for (const DemoPhaseRow& row : kTimeline)
      e = std::max(e, uint64_t{row.firstFrame} + row.frames);
    return e;
  }();
  return end;
}

// The phases' steps ask their own rows every frame; the table never
// changes, so an answer once found (or not) stays true.
struct RowOfInput {
  void (*input)() = nullptr;
  const DemoPhaseRow* row = nullptr;
  bool known = false;
};
constexpr size_t kRowOfInputSlots = 64;
RowOfInput g_rowOfInput[kRowOfInputSlots];

const DemoPhaseRow* FindRowOf(void (*input)()) {
  for (const DemoPhaseRow& row : kTimeline)
    if (row.input == input) return &row;
  return nullptr;
}
}  // namespace

const DemoPhaseRow* DemoPhaseAt(uint32_t frame) {
  if (frame >= TimelineEnd()) return nullptr;
  for (const DemoPhaseRow& row : kTimeline)
    if (frame >= row.firstFrame && frame - row.firstFrame < row.frames) return &row;
  return nullptr;
}

const DemoPhaseRow* DemoPhaseOf(void (*input)()) {
  const uintptr_t key = reinterpret_cast<uintptr_t>(input);
  RowOfInput& slot = g_rowOfInput[(key ^ (key >> 6)) % kRowOfInputSlots];
  if (slot.known && slot.input == input) return slot.row;
  slot.input = input;
  slot.row = FindRowOf(input);
  slot.known = true;
  return slot.row;
}

int64_t DemoRowFrame(void (*input)()) {
  const uint32_t f = HeadlessFramesRun();
  if (f >= TimelineEnd()) return -1;
  const DemoPhaseRow* row = DemoPhaseOf(input);
  if (!row) return -1;
  if (f < row->firstFrame || f - row->firstFrame >= row->frames) return -1;
  return f - row->firstFrame;
}

bool IsDemoRowLastFrame(void (*input)()) {
  const DemoPhaseRow* row = DemoPhaseOf(input);
  return row && HeadlessFramesRun() + 1 >= row->firstFrame + row->frames;
}

std::optional<uint32_t> ReadScreenshotFrame(const char* text) {
  if (!text || !*text) return std::nullopt;
  for (const DemoPhaseRow& row : kTimeline)
    if (std::strcmp(text, row.name) == 0) return row.firstFrame + row.frames - 1;
  uint64_t frame = 0;
  const char* c = text;
  for (; *c >= '0' && *c <= '9' && frame <= kMaxScreenshotFrame; ++c)
    frame = frame * 10 + (*c - '0');
  if (*c == 0 && frame >= 1 && frame <= kMaxScreenshotFrame) return static_cast<uint32_t>(frame);
  std::string names;
  for (const DemoPhaseRow& row : kTimeline)
    names += (names.empty() ? "" : ", ") + std::string(row.name);
  plat::Log(
      "game: GAME_SCREENSHOT_FRAME='%s' is neither a phase (%s) nor a frame from 1 to %u; "
      "the last frame is drawn",
      plat::PrintableName(text).c_str(), names.c_str(), kMaxScreenshotFrame);
  return std::nullopt;
}

DemoPhases& GetDemoPhases() {
  static DemoPhases phases;
  return phases;
}

void InstallDemoPhases() {
  DemoPhases& p = GetDemoPhases();
  p.audioStarted = StartDemoSound;
  p.gameStarted = [] {
    PlaceDemoWorldEntities();
    StopDemoPedProduction();
    LoadDemoDoors();
    LoadDemoCarriedProps();
    SpawnDemoWalker();
    DropBallOnCivilian();
    StartDemoPedAI();
    // Without the walk the demo's door transition is asked at once.
    if (!IsDemoWalkEnabled()) RequestDemoAreaTransition();
  };
  p.beforeStreaming = StepPhaseInput;
  p.audioStepped = StepDemoSound;
  p.worldListsSubmitted = SubmitDemoScene;
  p.frameEnd = [] {
    NoteDemoEffects();
    PrepareDemoBike();
    PrepareDemoCar();
    PressDemoWalkPad();
    PressDemoMenuPad();
    PressDemoLessonPad();
    EndDemoSportsRows();
    EndDemoStallsRow();
    EndDemoDartsLockRows();
    EndDemoLawnRow();
    StepDemoScene();
    StepDemoActor();
    NoteDemoMission();
    StepDemoPedAI();
    NoteDemoAmbient();
  };
  // The scene's geometry holds the renderer's device objects: it goes while
  // the application, and so the renderer, still stands.
  p.beforeAudioShutdown = [] {
    StopDemoSound();
    ReleaseDemoScene();
    ReleaseDemoActor();
  };
  p.beforeEngineShutdown = [] {
    ReleaseDemoScene();
    ReleaseDemoActor();
  };
  p.resetState = [] {
    ResetDemoWalkState();
    ResetDemoCutsceneState();
    ResetDemoConversationState();
    ResetDemoSceneState();
    ResetDemoActorState();
    ResetDemoSoundState();
    ResetDemoSoundsState();
    ResetDemoGreetingState();
    ResetDemoShopState();
    ResetDemoMissionState();
    ResetDemoPedAIState();
    ResetDemoFightState();
    ResetDemoThrowState();
    ResetDemoPedCyclesState();
    ResetDemoMenuState();
    ResetDemoLessonState();
    ResetDemoSportsState();
    ResetDemoStallsState();
    ResetDemoDartsLockState();
    ResetDemoLawnState();
    ResetDemoDodgeballState();
    ResetDemoPhotoState();
    ResetDemoBikeState();
    ResetDemoBoardState();
    ResetDemoCarState();
    ResetDemoEffectsState();
    ResetDemoTrafficState();
    ResetDemoGarageState();
    ResetDemoAmbientState();
    ResetDemoWorldManagersState();
  };
}

void RunDemoPhase(void (*DemoPhases::*phase)()) {
  if (void (*run)() = GetDemoPhases().*phase) run();
}
