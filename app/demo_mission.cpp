#include "app/demo_mission.h"

#include <cmath>
#include <cstdio>

#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "app/core/const_name_hash.h"
#include "app/core/name_hash.h"
#include "app/demo_phases.h"
#include "app/game_loop.h"
#include "app/headless_run.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_tasks.h"
#include "peds/ped.h"
#include "peds/ped_mover.h"
#include "peds/ped_services.h"
#include "peds/ped_stats.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/environment.h"
#include "platform/log.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_game_mgr.h"
#include "story/schedule/school_period_schedule.h"

namespace {
constexpr const char* kDemoMission = "Demo_Yard";
// A mission trigger's blip: a coordinate blip, with the mission icon.
constexpr int32_t kStartBlipKind = 4;
constexpr int32_t kStartBlipIcon = 0;
constexpr uint32_t kOfferFrames = 40;
constexpr int32_t kFramesValue = 2;  // the mission script's saved value
constexpr const char* kWalkingTree = "/Global/PedLoco";
constexpr const char* kWalkingTreeFile = "Act/PedLoco.act";
// The orders' walking speed, a stroll in the peds' walking tree.
constexpr float kStrollInput = 0.3f;
// Save-manager steps a direct save needs (confirm, write, table).
constexpr int kSaveSteps = 8;
// What a pass pays the player, in hundredths.
constexpr uint32_t kDemoReward = 500;

// The period and mission texts are written again only when their parts
// change: rebuilt each frame they outgrow the short-string buffer and allocate.
struct State {
  std::string mission = "none";
  int32_t missionIndex = -1;
  int32_t missionState = 0;
  std::string period = "-/0:0";
  const char* periodName = nullptr;
  int32_t periodDay = 0;
  int32_t periodsSeen = 0;
  int32_t frames = 0;
  std::string outcome = "none";
  int32_t passes = 0;
  // Passes of the demo mission when the run began, -1 before the first frame.
  int32_t passesAtStart = -1;
  bool saved = false;
  // Passes when a save was last tried: a failed save is tried again only for
  // a later pass, not every frame.
  int32_t triedAtPasses = -1;
  // Passes when the player was last paid.
  int32_t paidAtPasses = -1;
  bool loaded = false;
  bool loadAsked = false;
  bool started = false;
  bool offered = false;
  BlipHandle startBlip = kNoBlip;
};
State g;

// Room for the notes below, taken on the first frame: a period's or a
// mission's name may not fit a short string, and the later periods would
// otherwise allocate as they begin.
constexpr size_t kNoteRoom = 96;

void NotePeriod() {
  const int32_t i = CSchoolPeriodSchedule::s_current;
  const char* name = i >= 0 && i < CSchoolPeriodSchedule::GetCount()
                         ? CSchoolPeriodSchedule::s_periods[i].name
                         : nullptr;
  const int32_t day = CSchoolPeriodSchedule::s_dayCounter;
  // The demo's timetable script counts the periods it saw begin in saved value 1.
  const int32_t seen = CPlayerSlot::GetStoredCounter(1);
  if (name == g.periodName && day == g.periodDay && seen == g.periodsSeen) return;
  g.periodName = name;
  g.periodDay = day;
  g.periodsSeen = seen;
  char text[kNoteRoom];
  std::snprintf(text, sizeof text, "%s/%d:%d", name ? name : "-", int(day), int(seen));
  g.period.assign(text);
}

// The demo mission's outcome; a pass in this run is saved once.
void NoteOutcome() {
  const int32_t index = CMissionMgr::FindMission(ConstNameHash(kDemoMission));
  const CMissionStatus* status = index >= 0 ? CMissionMgr::GetMissionStatus(index) : nullptr;
  if (!status) return;
  if (g.passesAtStart < 0) g.passesAtStart = status->passes;
  g.passes = status->passes;
  const CMissionSlot* slot = CMissionMgr::GetPrimarySlot();
  if (status->passes > 0)
    g.outcome = "pass";
  else if (CMissionSlot::IsActive(slot) && slot->mission == index)
    g.outcome = "run";
  else if (status->attempts > 0)
    g.outcome = "fail";
  // A pass pays the player once, before the pass is saved.
  if (status->passes > g.passesAtStart && status->passes > g.paidAtPasses) {
    g.paidAtPasses = status->passes;
    if (CPed* player = CPlayerSlot::Get().ped) player->AddMoney(kDemoReward);
  }
  if (!g.saved && !g.loaded && status->passes > g.passesAtStart &&
      status->passes > g.triedAtPasses) {
    g.triedAtPasses = status->passes;
    g.saved = SaveDemoSlot0();
  }
}

// What the moving behaviour does for a script's move order until the AI's
// behaviours land, in the ped's own control step (after its motion input was
// cleared, before its tree reads it): the mover heads for the order's
// target, and the order is taken out on arrival. Peds made for scripts only.
void ServeScriptMove(CPed* ped) {
  PedAI* ai = ped && ped->createdBy == kPedCreatedMission ? FindPedAI(ped) : nullptr;
  Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!current || current->kind != kObjectiveMoveToPos) return;
  auto* move = static_cast<MoveToPosObjective*>(current);
  PedMover mover(ped);
  const CVector at = ped->GetPosition();
  const CVector to = move->GetTargetPosition();
  if (std::hypot(at.x - to.x, at.y - to.y) < move->arrivalRadius) {
    ai->queue.RemoveObjective(move);
    mover.Stop();
    return;
  }
  mover.MoveTo(to, move->MoveFlags(), kStrollInput, move->moveRadius, nullptr, 0);
}

}  // namespace

void OfferDemoMission();

void NoteDemoMission() {
  if (g.period.capacity() < kNoteRoom) g.period.reserve(kNoteRoom);
  if (g.mission.capacity() < kNoteRoom) g.mission.reserve(kNoteRoom);
  // After the first frame the scripts run, so the block can be handed over.
  if (!g.loadAsked) {
    g.loadAsked = true;
    LoadDemoSaveSlot();
  }
  OfferDemoMission();
  NotePeriod();
  g.frames = CPlayerSlot::GetStoredCounter(kFramesValue);
  NoteOutcome();
  const CMissionSlot* slot = CMissionMgr::GetPrimarySlot();
  if (slot->mission == g.missionIndex && slot->state == g.missionState) return;
  g.missionIndex = slot->mission;
  g.missionState = slot->state;
  if (slot->mission < 0) {
    g.mission = "none";
    return;
  }
  const char* name = CMissionMgr::GetMissionData(slot->mission)->Name();
  char text[kNoteRoom];
  std::snprintf(text, sizeof text, "%s:%d", name ? name : "?", int(slot->state));
  g.mission.assign(text);
}

// The task list names the mission on offer, with the icon of its start blip,
// for a few frames before it starts: the mission's own title clears it then.
void OfferDemoMission() {
  if (g.offered) return;
  const DemoPhaseRow* row = DemoPhaseOf(StartDemoMission);
  if (!row || HeadlessFramesRun() + kOfferFrames < row->firstFrame) return;
  g.offered = true;
  const int32_t index = CMissionMgr::FindMission(ConstNameHash(kDemoMission));
  HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar);
  CPlayerPed* player = FindPlayerPed();
  if (index < 0 || !radar || !player) return;
  g.startBlip =
      radar->AddBlipForCoord(kStartBlipKind, player->GetPosition(), 0, 1, kStartBlipIcon, false);
  radar->SetBlipTag(g.startBlip, static_cast<int16_t>(index));
  if (HUDTasks* tasks = HUDManager::Get<HUDTasks>(kHudTasks)) tasks->NextMission();
}

void StartDemoMission() {
  if (g.started) return;
  g.started = true;
  const int32_t index = CMissionMgr::FindMission(ConstNameHash(kDemoMission));
  if (index < 0) {
    plat::Log("game: the demo's mission table has no '%s'; the mission phase plays without it",
              kDemoMission);
    return;
  }
  // The mission leaves its start mark as it starts.
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar); radar && g.startBlip != kNoBlip)
    radar->RemoveBlip(g.startBlip);
  g.startBlip = kNoBlip;
  CMissionMgr::StartMission(index, false);
}

std::string DemoMissionState() { return g.mission; }
std::string DemoPeriodState() { return g.period; }
int32_t DemoMissionScriptFrames() { return g.frames; }
std::string DemoMissionResult() {
  return g.outcome + ":" + std::to_string(g.passes) + "/" +
         (g.saved    ? "saved"
          : g.loaded ? "loaded"
                     : "-");
}
void ResetDemoMissionState() { g = State{}; }

void SetUpDemoCivilian(CPed* ped) {
  ped->facts.Faction = kPedTypeStudent;
  ped->ApplyStats(PedStatsTable::FindByName("STAT_CIVILIAN"), false);
  ped->SetPedFlag(kPedFlagStanding, 1);
  // As the demo's own civilians: held at the height it was made at.
  ped->physFlagsA = static_cast<uint8_t>(ped->physFlagsA & ~kPhysAGravity);
  GiveDemoBody(ped);
  ped->actionTree.SetMainTree(kWalkingTree, kWalkingTreeFile);
  ped->actionTree.RestartControllers();
}

void ServeDemoScriptMove(CPed* ped) { ServeScriptMove(ped); }

std::optional<int32_t> ReadLoadSlot(const char* text) {
  if (!text || !*text) return std::nullopt;
  if (text[0] >= '0' && text[0] < '0' + kSaveSlotCount && text[1] == 0) return text[0] - '0';
  plat::Log("game: GAME_LOAD_SLOT='%s' is not a slot from 0 to %d; nothing loaded",
            plat::PrintableName(text).c_str(), kSaveSlotCount - 1);
  return std::nullopt;
}

void LoadDemoSaveSlot() {
  const std::optional<std::string> value = plat::EnvironmentValue("GAME_LOAD_SLOT");
  const std::optional<int32_t> slot = ReadLoadSlot(value ? value->c_str() : nullptr);
  if (!slot || !CSaveGameMgr::Exists()) return;
  if (!CSaveGameMgr::LoadSlotAtStart(*slot)) {
    plat::Log("game: slot %d could not be loaded; the game goes on unloaded", *slot);
    CSaveGameMgr::SetState(kSaveStateIdle);
    return;
  }
  // The next frame hands the block to every owner.
  CSaveGameMgr::s_saveBlockLoaded = 1;
  g_bSaveReady = 1;
  g.loaded = true;
}

bool SaveDemoSlot0() {
  if (!CSaveGameMgr::Exists()) return false;
  CSaveGameMgr::BeginSaveSelection();
  CSaveGameMgr::SelectSlot(0);
  for (int i = 0; i < kSaveSteps; ++i) {
    const int32_t s = CSaveGameMgr::GetState();
    if (s == kSaveStateSaveWritten || s == kSaveStateError) break;
    CSaveGameMgr::Process();
  }
  const bool written = CSaveGameMgr::GetState() == kSaveStateSaveWritten;
  if (!written) plat::Log("game: the demo mission's pass was not saved to slot 0");
  CSaveGameMgr::SetState(kSaveStateIdle);
  return written;
}
