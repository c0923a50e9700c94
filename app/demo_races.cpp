#include "app/demo_races.h"

#include <algorithm>
#include <cmath>

#include "acttree/controller/race_track.h"
#include "ai/paths/path_manager.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "app/core/pad_buttons.h"
#include "app/core/user_input.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "hud/hud_manager.h"
#include "hud/hud_racing.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/sports/race.h"
#include "minigames/sports/soccer_penalty.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "script/script_mgr.h"
#include "services/camera_service.h"
#include "services/vehicle_service.h"
#include "vehicles/bike.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/streaming/streaming.h"

namespace {
constexpr const char* kCourse = "DemoRaceCourse";
// The grid: the player just behind the finish line on the north side, facing east along the
// course, the AI racer beside it.
const CVector kGridPlayer(-18.0f, 38.0f, 1.0f);
const CVector kGridRacer(-18.0f, 35.0f, 1.0f);
// The frames the teleport takes before the race is set up.
constexpr uint32_t kRaceSetupFrame = 3;
// The course's extras, by node id: checkpoints at the south-east and west corners, a boost
// pad on the east side pointing south, a gate across the south side.
constexpr int32_t kCheckpointIds[2] = {5, 10};
const CVector kPad(8.0f, 8.0f, 0.0f);
constexpr float kPadHeading = 180.0f;
const CVector kGateA(-22.0f, -46.0f, 1.0f), kGateB(-22.0f, -38.0f, 1.0f);
// The player's stick along the course; the AI racer's bike and where its rider sits on it.
constexpr float kPlayerStick = 0.12f;
constexpr int32_t kRacingHud = 10;
constexpr float kSeatHeight = 0.85f;
// The yard's collision stops short of the loop's south and west sides: a slab under the whole
// loop, just below the yard's ground, for the racer's wheels (and the race's ground checks).
constexpr float kCourseHalfX = 50.0f, kCourseHalfY = 61.0f;
const CVector kCourseCentre(-21.0f, -2.0f, 0.0f);
constexpr float kCourseBelowYard = 0.02f;

constexpr const char* kCabinetScript = "Demo_Cabinet.lua";

// The penalty spot in the yard, facing north at the goal 8 units ahead: 6 wide and 2.4 high,
// three targets on its left half where the kicks go, the keeper on its line in the middle.
const CVector kSpot(-13.5f, 20.0f, 1.0f);
constexpr float kGoalAhead = 8.0f, kGoalHalfWidth = 3.0f, kGoalHeight = 2.4f;
constexpr uint32_t kKickFrames = 80;
// The script camera's place behind the spot, and the camera slot it takes.
constexpr float kCameraBack = 4.0f, kCameraUp = 1.5f;
constexpr int32_t kScriptCameraSlot = 4;
constexpr int32_t kKicks = 3;
// Each kick: the player put back on the spot and aiming started, the stick steering the mark
// for a while, then the kick, whose record runs out (two seconds) before the next aim starts.
constexpr uint32_t kAimStart = 0, kSteerFrom = 2, kSteerUntil = 12, kKickAt = 16;
const float kSteer[kKicks][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, -0.5f}};

struct Sports {
  bool raceMade = false;
  bool cabinetLaunched = false;
  bool soccerMade = false;
  // The course node the player runs at next.
  int32_t routeNode = 0;
  // The AI racer's bike and the racing track its action tree runs.
  PoolHandle racerBike = -1;
  RaceTrack* track = nullptr;
  bool trackRunning = false;
  CVector racerLast;
  CEntity* courseGround = nullptr;
  DemoSportsSummary summary;
} g;

int64_t RowFrame(void (*step)()) { return DemoRowFrame(step); }
bool LastFrameOf(void (*step)()) { return IsDemoRowLastFrame(step); }

float HeadingTowards(const CVector& from, const CVector& to) {
  const CVector d = to - from;
  return std::atan2(-d.x, d.y);
}

CBike* RacerBike() {
  CVehicle* v = g.racerBike >= 0 ? CPools::GetVehicleByHandle(g.racerBike) : nullptr;
  return v && v->IsA(CBike::TypeId()) ? static_cast<CBike*>(v) : nullptr;
}

// The rider on the saddle, out of the bike's way: what the riding tracks' attachment does.
void SeatRacer(CPed* racer, const CBike* bike) {
  const CVector at = bike->GetPosition() + kSeatHeight * bike->GetMatrix().up;
  racer->Teleport(at.x, at.y, at.z);
}

// The AI racer's bike on the grid, facing along the course, with the racer on it.
void MountRacer(CPed* racer) {
  const int32_t model = CModelInfo::GetModelIndexByName("bike");
  if (model < 0) return plat::Log("demo: no bike model; the AI racer races on foot");
  CStreaming::RequestModel(model, 0);
  CStreaming::LoadAllRequestedModels(false);
  // One of the yard's parked bikes: it rides where the col store holds no area of the yard's
  // collision (a mission's vehicle would wait for one there).
  auto* bike = new CBike(model, kCreatedByParked);
  if (!bike) return plat::Log("demo: the vehicle pool is full; the AI racer races on foot");
  bool found = false;
  float ground =
      CWorld::GetGroundHeightBelow(kGridRacer.x, kGridRacer.y, kGridRacer.z + 1.0f, &found, 0x1);
  if (!found) ground = kGridRacer.z - 1.0f;
  const CVector ahead = kGridRacer + CVector(1.0f, 0.0f, 0.0f);
  bike->PlaceAt(kGridRacer.x, kGridRacer.y, ground + bike->GetHeightAboveRoad() + 0.05f,
                HeadingTowards(kGridRacer, ahead));
  bike->SetFlag(kEfUsesCollision, true);
  bike->SetFlag(kEfCollidable, true);
  CWorld::Add(bike);
  g.racerBike = CPools::GetVehicleHandle(bike);
  g.racerLast = bike->GetPosition();
  if (PedAI* ai = GetPedAI(racer)) ai->queue.Clear();
  svc::Vehicles().PutOnBike(racer, bike);
  racer->SetFlag(kEfUsesCollision, false);
  racer->SetFlag(kEfCollidable, false);
  SeatRacer(racer, bike);
}

// Off the bike beside it, and the bike gone: the yard as it was.
void DismountRacer() {
  CBike* bike = RacerBike();
  g.racerBike = -1;
  if (!bike) return;
  CPed* racer = bike->GetDriver();
  bike->RemoveDriver();
  if (racer) {
    const CVector side = bike->GetPosition() + 1.0f * bike->GetMatrix().right;
    racer->SetFlag(kEfUsesCollision, true);
    racer->SetFlag(kEfCollidable, true);
    racer->Teleport(side.x, side.y, side.z);
    racer->moveSpeed = CVector();
    if (PedActionRequests* r = racer->Requests()) r->IntentionSpeed = 0.0f;
  }
  RemoveAndDeleteVehicle(bike);
}

void LayCourseGround() {
  if (g.courseGround) return;
  g.courseGround = MakeDemoGroundSlab("demo_race_ground", kCourseHalfX, kCourseHalfY);
  if (!g.courseGround) return plat::Log("demo: no ground for the race course's far sides");
  const float yard = DemoGroundBelow(kGridPlayer + CVector(0.0f, 0.0f, 1.0f));
  PlaceDemoGroundSlab(g.courseGround, kCourseCentre.x, kCourseCentre.y, yard - kCourseBelowYard);
}

void LiftCourseGround() { RemoveDemoGroundSlab(g.courseGround); }

// The race as the script sets it up: MinigameCreate("RACE", true), RaceSetupRace(course, 1,
// 1), RaceAddRacer, the checkpoints, a pad and a gate, RaceStartRace; the AI racer rides its
// bike, its racing track driving it.
void SetUpRace() {
  PathManager* paths = PathManager::Get();
  const int32_t course = paths ? paths->FindPathIndexByName(kCourse) : -1;
  CPed* racer = DemoCivilian(1);
  if (course < 0 || !racer || !CreateMinigameOfKind(kMinigameRace) || !CurrentRace()) {
    plat::Log("demo: the race row has no course, racer or race; it plays without one");
    return;
  }
  StartCurrentMinigame();
  LayCourseGround();
  CRace& race = *CurrentRace();
  if (!race.SetupRace(course, 1, 1, false)) return;
  MountRacer(racer);
  race.AddRacer(racer);
  for (int32_t id : kCheckpointIds) race.AddCheckpoints(id);
  race.AddBoostPad(kPad.x, kPad.y, kPadHeading);
  race.AddGate(kGateA, kGateB);
  race.StartRace();
  // RaceHUDVisible(true).
  if (HUDRacing* hud = HUDManager::Get<HUDRacing>(kRacingHud)) {
    hud->SetVisible(true);
    hud->ClearResults();
    hud->StartTimer();
  }
  // The racer's tree plays its racing node: the track starts on its main context.
  g.track = new RaceTrack();
  g.track->Start(&racer->actionTree.contexts[0]);
  g.trackRunning = true;
}

// The player runs the course node by node (straight at a checkpoint it would cut across the
// yard), on past the finish line to cross it; the AI racer's racing track rides its bike (the
// rider kept on the saddle, as the riding tracks' attachment does).
constexpr float kNodeReached = 4.0f;
constexpr float kPastFinish = 6.0f;
void PlayRace(CRace& race) {
  CPed* player = FindPlayerPed();
  if (g.track && g.trackRunning) {
    g.trackRunning = g.track->Update(CFrameTimer::m_timeStep * 0.02f);
    if (CBike* bike = RacerBike(); bike && bike->GetDriver()) SeatRacer(bike->GetDriver(), bike);
    if (CBike* bike = RacerBike()) {
      const CVector d = bike->GetPosition() - g.racerLast;
      g.summary.racerRode += std::sqrt(d.x * d.x + d.y * d.y);
      g.racerLast = bike->GetPosition();
    }
  }
  if (CPed* racer = DemoCivilian(1);
      racer && !g.summary.racerPlace && race.FindRacer(racer) && race.HasRacerFinished(racer))
    g.summary.racerPlace = race.GetPosition(racer);
  if (!player || !race.FindRacer(player) || race.HasRacerFinished(player)) {
    ReleaseDemoWalkStick();
    if (player && race.HasRacerFinished(player)) g.summary.playerPlace = race.GetPosition(player);
    return;
  }
  const int32_t path = race.MainPath(), nodes = race.NodeCount(path);
  if (nodes < 2) return ReleaseDemoWalkStick();
  const CVector at = player->GetPosition();
  auto flat = [&](const CVector& p) { return CVector(p.x - at.x, p.y - at.y, 0.0f); };
  while (g.routeNode < nodes &&
         flat(race.NodePosition(path, g.routeNode)).MagnitudeSqr() < kNodeReached * kNodeReached)
    ++g.routeNode;
  CVector goal;
  if (g.routeNode < nodes) {
    goal = race.NodePosition(path, g.routeNode);
  } else {
    const CVector last = race.NodePosition(path, nodes - 1);
    CVector along = last - race.NodePosition(path, nodes - 2);
    along.z = 0.0f;
    along.Normalise();
    goal = last + along * kPastFinish;
  }
  CVector to = flat(goal);
  if (to.MagnitudeSqr() <= 0.0f) return ReleaseDemoWalkStick();
  to.Normalise();
  HoldDemoWalkStick(to, kPlayerStick);
}

// The penalty kick as the script sets it: MinigameCreate("SOCCERP", true), the goal, its three
// targets and its keeper, then SoccerPStartAiming before each kick.
void SetUpSoccer() {
  // PlayerSetControl(0): the stick steers the mark, not the player.
  CPlayerSlot::SetPlayerControl(true);
  UserInputManager::SetPlayerControl(false);
  if (!CreateMinigameOfKind(kMinigameSoccer) || !CurrentSoccer()) return;
  StartCurrentMinigame();
  SoccerP& s = *CurrentSoccer();
  const CVector line = kSpot + CVector(0.0f, kGoalAhead, -1.0f);
  s.SetGoalArea(line - CVector(kGoalHalfWidth, 0.0f, 0.0f),
                line + CVector(kGoalHalfWidth, 0.0f, 0.0f), kGoalHeight);
  s.targetCount = 3;
  s.SetTarget(0, line + CVector(-1.3f, 0.0f, 2.2f), 1.2f, 0.8f, 1);
  s.SetTarget(1, line + CVector(-2.5f, 0.0f, 1.15f), 1.2f, 0.8f, 2);
  s.SetTarget(2, line + CVector(-1.7f, 0.0f, 0.6f), 1.2f, 0.8f, 3);
  s.ballsToKick = kKicks;
  s.hudEnabled = 1;
  if (CPed* keeper = DemoCivilian(0)) {
    keeper->Teleport(line.x, line.y, line.z + 1.0f);
    s.SetKeeper(keeper);
  }
  // CameraSetXYZ behind the spot, looking at the goal's middle, as a penalty script frames it.
  TheCamera.SetDesiredController(kScriptCameraSlot, 0, true, nullptr, 0);
  svc::Camera().SetScriptCameraXYZ(kSpot + CVector(0.0f, -kCameraBack, kCameraUp),
                                   line + CVector(0.0f, 0.0f, kGoalHeight * 0.5f), true, false);
}

void PlaySoccer(SoccerP& s, uint32_t f) {
  const int32_t kick = static_cast<int32_t>(f / kKickFrames);
  const uint32_t at = f % kKickFrames;
  if (kick >= kKicks) return ReleaseDemoWalkStick();
  // PlayerSetPosXYZ at the spot, facing the goal, each frame of the aim: the stick that steers
  // the mark would walk the player away and turn the camera from the goal.
  if (at <= kKickAt)
    if (CPed* player = FindPlayerPed()) {
      player->Teleport(kSpot.x, kSpot.y, kSpot.z);
      player->SetHeadingNow(HeadingTowards(kSpot, kSpot + CVector(0.0f, kGoalAhead, 0.0f)));
    }
  if (at == kAimStart) {
    s.StartAiming();
    s.ballsToKick = kKicks - kick;
  }
  if (at >= kSteerFrom && at < kSteerUntil)
    HoldDemoRawStick(kSteer[kick][0], kSteer[kick][1]);
  else
    ReleaseDemoWalkStick();
  if (at == kKickAt) PressDemoWalkButton(kPadA);
  // The script's SoccerPGetHitTarget once the kick is recorded.
  if (at == kKickAt + 2 && s.kicked && g.summary.kicks == kick) {
    g.summary.hits[kick] = s.GetHitTarget();
    ++g.summary.kicks;
  }
}
}  // namespace

void StepDemoRace() {
  const int64_t f = RowFrame(StepDemoRace);
  if (f < 0) return;
  if (f == 0) {
    ReleaseDemoWalkStick();
    const CVector ahead = kGridPlayer + CVector(1.0f, 0.0f, 0.0f);
    AreaTransitionManager::RequestTeleport(kGridPlayer, HeadingTowards(kGridPlayer, ahead), 0,
                                           false);
    if (CPed* racer = DemoCivilian(1)) racer->Teleport(kGridRacer.x, kGridRacer.y, kGridRacer.z);
    return;
  }
  if (f == kRaceSetupFrame && !g.raceMade) {
    g.raceMade = true;
    SetUpRace();
  }
  if (CRace* race = CurrentRace(); race && race->Running()) PlayRace(*race);
}

void StepDemoCabinet() {
  const int64_t f = RowFrame(StepDemoCabinet);
  if (f < 0) return;
  ReleaseDemoWalkStick();
  // The cabinet's script makes, plays and ends its arcade game itself.
  if (f == 0 && !g.cabinetLaunched) {
    g.cabinetLaunched = true;
    if (!CScriptMgr::LoadScript(kCabinetScript, true))
      plat::Log("demo: the cabinet script '%s' does not load", kCabinetScript);
  }
  if (Minigame* m = GetCurrentMinigame(); m && m->kind == kMinigameArcade && m->active)
    ++g.summary.cabinetFrames;
}

void StepDemoSoccer() {
  const int64_t f = RowFrame(StepDemoSoccer);
  if (f < 0) return;
  if (f == 0) {
    ReleaseDemoWalkStick();
    const CVector goal = kSpot + CVector(0.0f, kGoalAhead, 0.0f);
    AreaTransitionManager::RequestTeleport(kSpot, HeadingTowards(kSpot, goal), 0, false);
    return;
  }
  if (f == 1 && !g.soccerMade) {
    g.soccerMade = true;
    SetUpSoccer();
  }
  if (SoccerP* s = CurrentSoccer()) PlaySoccer(*s, static_cast<uint32_t>(f));
}

void EndDemoSportsRows() {
  struct RowEnd {
    void (*step)();
    int32_t kind;
  };
  const RowEnd ends[] = {{StepDemoRace, kMinigameRace},
                         {StepDemoCabinet, kMinigameArcade},
                         {StepDemoSoccer, kMinigameSoccer}};
  for (const RowEnd& e : ends) {
    if (RowFrame(e.step) < 0 || !LastFrameOf(e.step)) continue;
    ReleaseDemoWalkStick();
    Minigame* m = GetCurrentMinigame();
    if (!m || m->kind != e.kind) continue;
    if (e.kind == kMinigameRace) {
      CRace* race = CurrentRace();
      CPed* player = FindPlayerPed();
      if (race && player && race->HasRacerFinished(player))
        g.summary.playerPlace = race->GetPosition(player);
      if (race) {
        for (const CRaceRacer& r : race->Racers()) {
          const int32_t nodes =
              r.progress.lap * race->NodeCount(race->MainPath()) + r.progress.target;
          g.summary.raceNodes += nodes;
          if (r.Ped() == DemoCivilian(1)) g.summary.racerNodes = nodes;
        }
        race->CleanUpRace();
      }
      if (HUDRacing* hud = HUDManager::Get<HUDRacing>(kRacingHud)) hud->SetVisible(false);
      DismountRacer();
      LiftCourseGround();
    }
    if (e.kind == kMinigameSoccer) {
      // CameraReturnToPlayer.
      TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
      // PlayerSetControl(1).
      CPlayerSlot::SetPlayerControl(false);
      UserInputManager::SetPlayerControl(true);
    }
    m->End();
    DestroyCurrentMinigame(false);
  }
}

void ResetDemoSportsState() {
  delete g.track;
  g = Sports{};
}

DemoSportsSummary DemoSportsCounts() { return g.summary; }
