/*
 * Runs the mission table and the offers made from it. Load collects mission nodes from the action
 * tree and fills nodes, records and statuses side by side, so one index names a mission in all
 * three. Each frame Update tests a few missions, attaches those that become available to a free
 * controller entry, steps the entries and then the two slots. StartMission puts a concurrent
 * mission in the secondary slot and other kinds in the primary one. The controllers share one
 * action context, whose ped comes from SetPlayer and is dropped once its entity is gone.
 */
#include "story/missions/mission_mgr.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "story/missions/mission_objectives.h"
#include "story/missions/mission_mgr_state.h"
#include "story/schedule/school_period_schedule.h"
#include "world/entities/safe_ref.h"
#include "world/region/area_transitions.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/render_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"

namespace {
constexpr uint32_t kTutorialTimeoutMs = 120000;

struct MgrState {
  ActionNode* tree = nullptr;
  // Set only by SetMissionTableForTest and destroyed by ResetMissionMgrState; a tree that Load
  // finds or reads is not held here.
  ActionNode* ownedRoot = nullptr;
  std::vector<CMissionData> records;
  std::vector<ActionNode*> nodes;
  std::vector<CMissionStatus> statuses;
  CMissionSlot primary;
  CMissionSlot secondary;
  // Kept apart from the controllers' context because its EvaluatedNode changes with every mission
  // tested.
  ActionContext availabilityContext;
  ActionContext controllerContext;
  // The player ped, and its entity held as a safe reference: when the
  // entity goes the ped is dropped from both contexts. A ped the peds cannot
  // show as an entity is held as given.
  CPed* player = nullptr;
  SafeEntityRef playerEntity;
  bool playerTracked = false;
  std::unique_ptr<ActionController> managerController;
  bool loaded = false;
  int32_t passedCount = 0;
  int32_t storyCount = 0;
  // First mission the next partial availability pass will test.
  int32_t cursor = 0;
  // Index of the one tutorial being stepped and timed, or -1.
  int32_t tutorial = -1;
  bool tutorialArmed = false;
  uint32_t tutorialDeadline = 0;
  uint32_t lastTutorialUpdate = 0;
};
MgrState g_mgr;
// One entry per offered mission; an entry whose mission is -1 is free.
CMissionController g_controllers[kMissionControllerCount];

void SetContextsPed(CPed* ped) {
  g_mgr.availabilityContext.Ped = ped;
  g_mgr.controllerContext.Ped = ped;
}

// A player ped destroyed since SetPlayer leaves no context pointing at it.
void DropLostPlayer() {
  // An untracked ped has no entity to watch, so it stays until SetPlayer replaces it.
  if (!g_mgr.player || !g_mgr.playerTracked || g_mgr.playerEntity.Get()) return;
  g_mgr.player = nullptr;
  g_mgr.playerTracked = false;
  SetContextsPed(nullptr);
}

bool InRange(int index) { return index >= 0 && index < static_cast<int>(g_mgr.records.size()); }

// A slot holds a mission that has not finished (state neither 0 nor 11), or
// with `active` that has also left its start.
bool SlotRuns(const CMissionSlot& s, bool active) { return s.Runs(active); }

// Gives -1 only when the table is empty. An index out of range yields the kind of mission 0,
// because GetMissionData falls back to it, so callers holding a possible -1 test for that first.
int32_t KindOf(int index) {
  const CMissionData* d = CMissionMgr::GetMissionData(index);
  return d ? d->Kind() : -1;
}

ActionNode* ChildNamed(ActionNode* node, const char* name) {
  if (!node || !name) return nullptr;
  const HashID key = ComputeNameHash(name);
  for (int i = 0; i < node->GetChildCount(); ++i)
    if (ActionNode* c = node->GetChild(i); c && c->NameKey() == key) return c;
  return nullptr;
}

// Looks only at track 0 and compares type keys from its template, so no track has to be created to
// recognise a mission.
bool IsMissionNode(const ActionNode* node) {
  const TrackTemplate* t = node->GetTrackTemplate(0);
  HashID key = 0;
  return t && GetTrackTemplateTypeKey(*t, &key) && key == gTypeKey_CMissionData;
}

// Depth first; a node with a mission record is a mission and is not
// descended into.
void Collect(ActionNode* node, std::vector<ActionNode*>* out, int depth) {
  if (!node || depth > 64) return;
  if (node->GetTrackCount() > 0 && IsMissionNode(node)) {
    if (out->size() < static_cast<size_t>(kMissionNodeCapacity)) {
      out->push_back(node);
    } else if (out->size() == static_cast<size_t>(kMissionNodeCapacity)) {
      // The null pushed below takes the list one past its capacity, so neither branch matches
      // again and the message is logged once. Load removes that null.
      plat::Log("CMissionMgr::Load: more than %d mission nodes; the rest are left out",
                kMissionNodeCapacity);
      out->push_back(nullptr);
    }
    return;
  }
  for (int i = 0; i < node->GetChildCount(); ++i) Collect(node->GetChild(i), out, depth + 1);
}

void CountStory() {
  g_mgr.storyCount = 0;
  for (const CMissionData& d : g_mgr.records)
    if (d.IsStoryKind() && !d.Hidden() && d.CountsForCompletion()) ++g_mgr.storyCount;
}

void ReleaseAllControllers(bool quiet) {
  for (CMissionController& c : g_controllers)
    if (c.mission >= 0) quiet ? c.ReleaseQuiet() : c.Release();
}

// Adds up the passes or attempts of missions that are direct children of the group node; deeper
// ones are not counted. A null `from` searches the whole tree, and an unknown group gives 0.
int32_t SumInGroup(HashID group, ActionNode* from, bool attempts) {
  ActionNode* start = from ? from : g_mgr.tree;
  if (!start) return 0;
  const HashID key = group;
  ActionNode* found = start->NameKey() == key ? start : start->FindByName(&key);
  if (!found) return 0;
  int32_t sum = 0;
  for (int c = 0; c < found->GetChildCount(); ++c) {
    const ActionNode* child = found->GetChild(c);
    for (size_t i = 1; i < g_mgr.nodes.size(); ++i) {
      if (g_mgr.nodes[i] != child) continue;
      const CMissionStatus& st = g_mgr.statuses[i];
      sum += attempts ? st.attempts : st.passes;
      // A mission now in a slot counts one attempt less: 3 recorded attempts add 2 while it runs.
      if (attempts && CMissionMgr::IsMissionActive(static_cast<int>(i))) --sum;
    }
  }
  return sum;
}
}  // namespace

uint8_t CMissionMgr::s_tutorialPause = 0;
uint8_t CMissionMgr::s_launchedThisFrame = 0;
uint8_t CMissionMgr::s_autoRestart = 0;
uint8_t CMissionMgr::s_reevaluateAll = 0;
uint8_t CMissionMgr::s_forceRunAllowed = 0;
// Non-zero while no tutorial is claimed. Claiming one clears it, and setting it again makes the
// next controller update complete that tutorial.
uint8_t CMissionMgr::s_tutorialDone = 1;
int32_t CMissionMgr::s_firstPassCount = 0;
float CMissionMgr::s_stealthExit[4] = {0.0f, 0.0f, 0.0f, 0.0f};

void CMissionStatus::Reset() {
  attempts = 0;
  passes = 0;
  // Keeps bits 4 and 7 and clears the other six, so 0x93 becomes 0x90.
  flags &= 0x90;
}

// --- Controllers ------------------------------------------------------------------------

CMissionController::CMissionController() = default;
CMissionController::~CMissionController() = default;

void CMissionController::StopBoth() {
  for (auto& c : m_controllers)
    if (c) c->Stop();
}

// Takes a mission into this entry. The action controllers are created on first use and kept for
// later missions. Both are stopped before the new \"Active\" node plays, so nothing of the
// previous mission goes on.
void CMissionController::Attach(int32_t index) {
  for (auto& c : m_controllers) {
    if (!c) {
      ScopedMemoryTag tag(MemoryTagName::kActionTree);
      c = std::make_unique<ActionController>();
    }
    c->BindContext(&g_mgr.controllerContext);
  }
  StopBoth();
  mission = index;
  m_controllers[0]->PlayNode(ChildNamed(CMissionMgr::GetMissionBank(index), "Active"));
  if (KindOf(InRange(index) ? index : 0) == kMissionKindStory ||
      KindOf(InRange(index) ? index : 0) == kMissionKindStoryAlt)
    svc::Script().UnlockModelChanges();
}

// Steps both action controllers of an occupied entry. Tutorials take turns: the first to get here
// claims g_mgr.tutorial, and the others are not stepped until CompleteTutorial sets it back to -1.
void CMissionController::Update(float dt) {
  if (mission < 0) return;
  if (KindOf(mission) == kMissionKindTutorial) {
    if (g_mgr.tutorial < 0) {
      g_mgr.tutorial = mission;
      CMissionMgr::s_tutorialDone = 0;
      g_mgr.tutorialArmed = false;
      // The time limit runs from the claim but counts only once tutorialArmed is set: a tutorial
      // claimed at 5000 ms can time out after 125000 ms.
      g_mgr.tutorialDeadline = CFrameTimer::m_gameTimeMs + kTutorialTimeoutMs;
    } else if (g_mgr.tutorial != mission) {
      return;
    } else if (CMissionMgr::s_tutorialDone ||
               (g_mgr.tutorialArmed && CFrameTimer::m_gameTimeMs > g_mgr.tutorialDeadline)) {
      // Completing releases this entry, so the function must return before it steps the
      // controllers.
      CMissionMgr::CompleteTutorial(mission);
      return;
    }
  }
  // Binding again each time: the context is shared by every entry.
  for (auto& c : m_controllers)
    if (c) {
      c->BindContext(&g_mgr.controllerContext);
      c->Update(dt);
    }
}

// Returns false for a null node, and also before Load has created the manager's controller.
bool CMissionMgr::PlayManagerNode(ActionNode* node) {
  if (!node || !g_mgr.managerController) return false;
  g_mgr.managerController->BindContext(&g_mgr.controllerContext);
  g_mgr.managerController->PlayNode(node);
  return true;
}

void CMissionMgr::StopManagerController() {
  if (g_mgr.managerController) g_mgr.managerController->Stop();
}

void CMissionMgr::UpdateManagerController(float dt) {
  if (g_mgr.managerController) g_mgr.managerController->Update(dt);
}

// Uses the second controller, so the \"Active\" node on the first keeps playing. A mission without
// a child of that name is left as it is.
void CMissionController::PlayNode(const char* name) {
  ActionNode* node = ChildNamed(CMissionMgr::GetMissionBank(mission), name);
  if (!node || !m_controllers[1]) return;
  m_controllers[1]->BindContext(&g_mgr.controllerContext);
  m_controllers[1]->RequestNode(node);
  // Steps at once because Release stops both controllers straight after this call; without the
  // step the requested node would get no update.
  m_controllers[1]->Update(CFrameTimer::GetFrameDeltaSeconds());
}

// Ends an offer that was not taken up, playing \"Missed\" unless the mission is marked not
// missable. For a class, the other class entries are then marked too, so that one missed class
// does not play the node once per offer. The node is looked up through the mission index, so it
// must play before ReleaseQuiet clears that index.
void CMissionController::Release() {
  CMissionStatus* st = CMissionMgr::GetMissionStatus(mission);
  if (st && !(st->flags & kMissionNotMissable)) {
    PlayNode("Missed");
    if (KindOf(mission) == kMissionKindClass)
      for (CMissionController& c : g_controllers)
        if (&c != this && c.mission >= 0 && KindOf(c.mission) == kMissionKindClass)
          if (CMissionStatus* other = CMissionMgr::GetMissionStatus(c.mission))
            other->flags |= kMissionNotMissable;
  }
  ReleaseQuiet();
}

// Frees the entry without playing \"Missed\". On a free entry the status is null and nothing is
// flagged, so calling it twice does no harm.
void CMissionController::ReleaseQuiet() {
  if (CMissionStatus* st = CMissionMgr::GetMissionStatus(mission))
    st->flags &= static_cast<uint8_t>(~kMissionAvailable);
  StopBoth();
  mission = -1;
}

// Passing -1 finds the first free entry, since free entries hold that index.
int CMissionMgr::FindController(int index) {
  for (int i = 0; i < kMissionControllerCount; ++i)
    if (g_controllers[i].mission == index) return i;
  return -1;
}

CMissionController* CMissionMgr::GetController(int entry) {
  return entry >= 0 && entry < kMissionControllerCount ? &g_controllers[entry] : nullptr;
}

void CMissionMgr::CompleteTutorial(int index) {
  const int entry = FindController(index);
  // The test for a negative index matters: FindController(-1) would return a free entry rather
  // than fail.
  if (entry >= 0 && index >= 0) g_controllers[entry].ReleaseQuiet();
  if (CMissionStatus* st = GetMissionStatus(index)) {
    // The forced flag has to go as well, or the next availability pass would offer the tutorial
    // again whatever its pass count.
    st->flags &= static_cast<uint8_t>(~(kMissionAvailable | kMissionForcedAvailable));
    ++st->passes;
  }
  g_mgr.tutorial = -1;
}

// Once the class offers are marked, releasing them no longer plays \"Missed\".
void CMissionMgr::MarkClassOffersStarted() {
  for (CMissionController& c : g_controllers)
    if (c.mission >= 0 && KindOf(c.mission) == kMissionKindClass)
      if (CMissionStatus* st = GetMissionStatus(c.mission)) st->flags |= kMissionNotMissable;
}

// --- Lifetime ---------------------------------------------------------------------------

void CMissionMgr::Load(const char* treePath, const char* treeFile) {
  // A second call does nothing until Shutdown or a state reset clears the flag.
  if (g_mgr.loaded) return;
  g_mgr.storyCount = 0;
  g_mgr.passedCount = 0;
  g_mgr.cursor = 0;
  ActionNode* tree = treePath ? FindActionNode(treePath, gGlobalBank) : nullptr;
  if (!tree && treeFile) tree = LoadActionTreeFile(treeFile, nullptr);
  g_mgr.tree = tree;
  if (!tree)
    plat::Log("CMissionMgr::Load: no mission tree '%s' and '%s' does not load; no missions",
              treePath ? treePath : "", treeFile ? treeFile : "");
  std::vector<ActionNode*> nodes;
  Collect(tree, &nodes, 0);
  // A null at the end is the overflow mark left by Collect, not a mission.
  if (!nodes.empty() && !nodes.back()) nodes.pop_back();
  if (nodes.size() > static_cast<size_t>(kMissionTableCapacity)) {
    plat::Log("CMissionMgr::Load: %zu missions; the table keeps the first %d", nodes.size(),
              kMissionTableCapacity);
    nodes.resize(kMissionTableCapacity);
  }
  g_mgr.nodes = nodes;
  g_mgr.statuses.assign(nodes.size(), CMissionStatus{});
  g_mgr.records.clear();
  g_mgr.records.reserve(nodes.size());
  for (ActionNode* n : nodes) {
    // A record is added for every node, even when its track turns out to be of another type,
    // because nodes, records and statuses must keep the same indexes.
    g_mgr.records.emplace_back();
    Track* t = n->CreateTrack(0);
    // The record is copied out by value, so the track can be deleted right after.
    if (t && t->IsA(CMissionData::GetTypeId()))
      g_mgr.records.back() = *static_cast<CMissionData*>(t);
    delete t;
  }
  CountStory();
  g_mgr.player = nullptr;
  g_mgr.playerEntity.Set(nullptr);
  g_mgr.playerTracked = false;
  g_mgr.availabilityContext = ActionContext{};
  g_mgr.controllerContext = ActionContext{};
  {
    ScopedMemoryTag tag(MemoryTagName::kActionTree);
    g_mgr.managerController = std::make_unique<ActionController>();
  }
  g_mgr.loaded = true;
  CSchoolPeriodSchedule::Build();
}

void CMissionMgr::Shutdown() {
  if (!g_mgr.loaded) return;
  CSchoolPeriodSchedule::Shutdown();
  // Runs while records, statuses and nodes still exist, because Release reads all three to play
  // \"Missed\" and clear flags.
  ReleaseAllControllers(false);
  // Destroying and rebuilding in place frees the action controllers and brings each entry back to
  // its default state.
  for (CMissionController& c : g_controllers) c.~CMissionController(), new (&c) CMissionController;
  g_mgr.managerController.reset();
  g_mgr.records.clear();
  g_mgr.statuses.clear();
  g_mgr.nodes.clear();
  g_mgr.tree = nullptr;
  g_mgr.loaded = false;
}

// Returns progress to the start but keeps the loaded table. Entries are released quietly, so no
// \"Missed\" node plays, and the passed count is taken again after the statuses are cleared.
void CMissionMgr::Reset() {
  g_mgr.primary.Clear();
  g_mgr.secondary.Clear();
  g_mgr.tutorial = -1;
  s_tutorialDone = 1;
  g_mgr.tutorialArmed = false;
  s_tutorialPause = 0;
  g_mgr.cursor = 0;
  g_mgr.lastTutorialUpdate = 0;
  ReleaseAllControllers(true);
  g_mgr.primary.exitQuestionOpen = false;
  g_mgr.secondary.exitQuestionOpen = false;
  for (CMissionStatus& st : g_mgr.statuses) st.Reset();
  CSchoolPeriodSchedule::Reset();
  RecountPassedMissions();
}

void CMissionMgr::Update() {
  s_launchedThisFrame = 0;
  DropLostPlayer();
  CSchoolPeriodSchedule::Update();
  const bool messageBlocks =
      svc::Hud().CompletionMessageShowing() && !svc::Hud().CompletionMessageAllowsContinue();
  const bool ordinaryCamera = svc::Camera().OrdinaryMode();
  if (!messageBlocks && !svc::Hud().HudFrozen() && !g_mgr.primary.exitQuestionOpen &&
      !g_mgr.secondary.exitQuestionOpen && ordinaryCamera)
    CMissionObjectiveMgr::ReminderStep();
  // Comes before the controllers are stepped, so a mission offered in this pass gets its first
  // update in the same frame.
  UpdateAvailability(false);
  const float dt = CFrameTimer::GetFrameDeltaSeconds();
  int tutorials = 0;
  for (CMissionController& c : g_controllers) {
    // Counted before the update, because the update may complete the tutorial and free the entry.
    if (c.mission >= 0 && KindOf(c.mission) == kMissionKindTutorial) ++tutorials;
    c.Update(dt);
  }
  // With four or more tutorials on offer the time limit takes effect. It stays in effect until
  // another tutorial is claimed or the manager is reset.
  if (tutorials > 3) g_mgr.tutorialArmed = true;
  g_mgr.secondary.Update();
  g_mgr.primary.Update();
  // A requested full pass waits until both slots have been updated, so it sees their new state.
  if (s_reevaluateAll) {
    UpdateAvailability(true);
    s_reevaluateAll = 0;
  }
  if (g_mgr.managerController && g_mgr.managerController->CurrentNode)
    g_mgr.managerController->Update(dt);
}

// Steps only the tutorial entries and the player's tree, on real time instead of the frame delta.
void CMissionMgr::UpdateTutorialControllers() {
  DropLostPlayer();
  const auto now = static_cast<uint32_t>(CFrameTimer::m_realTimeMs);
  // Limits one step to 20 to 100 ms: a gap of 7 ms steps 0.02 s, and a gap of 5 seconds steps 0.1
  // s.
  const uint32_t ms = std::clamp<uint32_t>(now - g_mgr.lastTutorialUpdate, 20, 100);
  g_mgr.lastTutorialUpdate = now;
  const float dt = static_cast<float>(ms) / 1000.0f;
  for (CMissionController& c : g_controllers)
    if (c.mission >= 0 && KindOf(c.mission) == kMissionKindTutorial) c.Update(dt);
  svc::Peds().StepPlayerTree(dt);
}

void CMissionMgr::DrawRestartChoices() {
  const float fade = svc::Hud().FadeAmount();
  // Clamped before the cast, since a float outside 0 to 255 has no defined value as a uint8_t.
  const auto alpha = static_cast<uint8_t>(std::clamp(fade, 0.0f, 255.0f));
  svc::Hud().DrawText("MSN_RESTART", 20.0f, 100.0f, 255, 0, 0, alpha);
  svc::Hud().DrawText("MSN_CONT", 20.0f, 250.0f, 255, 0, 0, alpha);
}

// --- Availability -----------------------------------------------------------------------

void CMissionMgr::UpdateAvailability(bool all) {
  const int32_t count = GetNumMissions();
  // A normal pass tests three missions and the next goes on from there. With 8 missions the passes
  // cover 0 to 2, 3 to 5 and 6 to 7, then start again at 0.
  int32_t end = std::min(g_mgr.cursor + 3, count);
  if (all) {
    g_mgr.cursor = 0;
    end = count;
  }
  const bool primaryIdle = !g_mgr.primary.Runs(false);
  const bool transition = AreaTransitionManager::IsTransitionInProgress();
  for (int32_t i = g_mgr.cursor; i < end; ++i) {
    CMissionStatus& st = g_mgr.statuses[static_cast<size_t>(i)];
    const CMissionData& d = g_mgr.records[static_cast<size_t>(i)];
    ActionNode* node = g_mgr.nodes[static_cast<size_t>(i)];
    bool available = (st.flags & kMissionForcedAvailable) != 0;
    // A passed mission is tested again only if it is repeatable. The node itself decides, by
    // whether it has something playable in the current context.
    if (!available && (st.passes == 0 || d.Repeatable()) && node) {
      g_mgr.availabilityContext.EvaluatedNode = node;
      available = node->SelectPlayable(&g_mgr.availabilityContext) != nullptr;
    }
    if (available && !(st.flags & kMissionAvailable)) {
      const int entry = FindController(-1);
      // With no free entry the available flag stays clear, so the mission is tried again when the
      // cursor returns to it.
      if (entry < 0) continue;
      // The forced flag keeps a tutorial on offer even if its conditions stop holding;
      // CompleteTutorial clears it.
      if (d.Kind() == kMissionKindTutorial) st.flags |= kMissionForcedAvailable;
      g_controllers[entry].Attach(i);
      // A new offer can be missed again, so the mark from an earlier offer is removed. A class
      // offered while another class runs in the primary slot gets the mark back below.
      st.flags = static_cast<uint8_t>((st.flags | kMissionAvailable) & ~kMissionNotMissable);
      if (primaryIdle && d.StartsAutomatically() && !transition) StartMission(i, false);
      if (d.Kind() == kMissionKindClass && g_mgr.primary.Runs(false) &&
          KindOf(g_mgr.primary.mission) == kMissionKindClass)
        st.flags |= kMissionNotMissable;
    } else if (available) {
      // A mission already on offer is started from here only while s_forceRunAllowed is set;
      // otherwise its automatic start happens just once, when the offer appears.
      if (!g_mgr.primary.Runs(false) && d.StartsAutomatically() && !transition && s_forceRunAllowed)
        StartMission(i, false);
    } else if (st.flags & kMissionAvailable) {
      // A mission in progress keeps its entry even when its conditions no longer hold; the entry
      // is released in a later pass, after the slot has finished.
      const bool running = (g_mgr.primary.mission == i && g_mgr.primary.Runs(false)) ||
                           (g_mgr.secondary.mission == i && g_mgr.secondary.Runs(false));
      if (!running) {
        const int entry = FindController(i);
        if (entry >= 0) g_controllers[entry].Release();
      }
    }
  }
  g_mgr.cursor = end < count ? end : 0;
}

// Counts missions passed at least once, so repeated passes of one mission add nothing.
void CMissionMgr::RecountPassedMissions() {
  g_mgr.passedCount = 0;
  for (const CMissionStatus& st : g_mgr.statuses)
    if (st.passes > 0) ++g_mgr.passedCount;
}

// --- Look-ups ---------------------------------------------------------------------------

int CMissionMgr::FindMission(HashID key) {
  // Returns the first match in tree order. Null nodes are possible, because the test table pads
  // missing nodes with null.
  for (size_t i = 0; i < g_mgr.nodes.size(); ++i)
    if (g_mgr.nodes[i] && g_mgr.nodes[i]->NameKey() == key) return static_cast<int>(i);
  return -1;
}

int32_t CMissionMgr::GetNumMissions() { return static_cast<int32_t>(g_mgr.records.size()); }

// An index out of range gives record 0 instead of null; only an empty table gives null. Code that
// must tell a bad index apart checks it first or uses GetMissionStatus, which returns null.
CMissionData* CMissionMgr::GetMissionData(int index) {
  if (g_mgr.records.empty()) return nullptr;
  return &g_mgr.records[InRange(index) ? static_cast<size_t>(index) : 0];
}

CMissionStatus* CMissionMgr::GetMissionStatus(int index) {
  return InRange(index) ? &g_mgr.statuses[static_cast<size_t>(index)] : nullptr;
}

ActionNode* CMissionMgr::GetMissionBank(int index) {
  return InRange(index) ? g_mgr.nodes[static_cast<size_t>(index)] : nullptr;
}

HashID CMissionMgr::GetMissionKey(int index) {
  const ActionNode* n = GetMissionBank(index);
  return n ? n->NameKey() : 0;
}

// Gives the base name of the mission's script: \"Missions/1_02.lua\" yields \"1_02\". Without a
// script the record's own name is returned and the buffer is left untouched, so callers must use
// the returned pointer. A script with another extension gives null.
const char* CMissionMgr::GetMissionShortName(int index, char* buffer, int32_t length) {
  const CMissionData* d = InRange(index) ? GetMissionData(index) : nullptr;
  if (!d || !buffer || length <= 0) return nullptr;
  const char* script = d->Script();
  if (!script || !*script) return d->Name();
  // The last two parts split at '\\', '/' and '.': the base name and "lua".
  std::vector<std::string> parts(1);
  for (const char* c = script; *c; ++c) {
    if (*c == '\\' || *c == '/' || *c == '.')
      parts.emplace_back();
    else
      parts.back() += *c;
  }
  if (parts.size() < 2 || parts.back() != "lua") return nullptr;
  const std::string& base = parts[parts.size() - 2];
  // One byte is kept for the terminator: a length of 4 holds at most three characters of the name.
  const size_t n = std::min(base.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, base.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// The mission's own name counts as well as the names of its ancestors.
bool CMissionMgr::IsMissionInGroup(int index, HashID group) {
  const ActionNode* n = GetMissionBank(index);
  if (!n) return false;
  return n->NameKey() == group || n->HasAncestorNamed(&group, -1);
}

bool CMissionMgr::IsDebugMission(int index) {
  return IsMissionInGroup(index, ComputeNameHash("Debug"));
}

bool CMissionMgr::IsArcadeMission(int index) {
  return IsMissionInGroup(index, ComputeNameHash("ArcadeMiniGames")) ||
         IsMissionInGroup(index, ComputeNameHash("ArcadeRace"));
}

// --- Slots and state tests --------------------------------------------------------------

CMissionSlot* CMissionMgr::GetPrimarySlot() { return &g_mgr.primary; }
CMissionSlot* CMissionMgr::GetSecondarySlot() { return &g_mgr.secondary; }

// Falls back to the primary slot even when that one is idle, so the result is not null but says
// nothing about whether a mission runs.
CMissionSlot* CMissionMgr::GetActiveSlot() {
  return g_mgr.secondary.Runs(true) ? &g_mgr.secondary : &g_mgr.primary;
}

// Also returns the primary slot when neither mission's script is current; IsCurrentScriptMission
// tells the two cases apart.
CMissionSlot* CMissionMgr::GetSlotOfCurrentScript() {
  if (g_mgr.secondary.mission >= 0 && svc::Script().IsMissionScriptCurrent(&g_mgr.secondary))
    return &g_mgr.secondary;
  return &g_mgr.primary;
}

bool CMissionMgr::IsCurrentScriptMission() {
  return (g_mgr.primary.mission >= 0 && svc::Script().IsMissionScriptCurrent(&g_mgr.primary)) ||
         (g_mgr.secondary.mission >= 0 && svc::Script().IsMissionScriptCurrent(&g_mgr.secondary));
}

void CMissionMgr::SetBothSlotsFlag(bool value) {
  g_mgr.primary.suspended = value;
  g_mgr.secondary.suspended = value;
}

bool CMissionMgr::IsAnyMissionActive() {
  return SlotRuns(g_mgr.primary, true) || SlotRuns(g_mgr.secondary, true);
}
bool CMissionMgr::IsAnyMissionRunning() {
  return SlotRuns(g_mgr.primary, false) || SlotRuns(g_mgr.secondary, false);
}
// Uses the looser slot test, so a mission still at its start counts too. The check for a negative
// index keeps -1 from matching an empty slot.
bool CMissionMgr::IsMissionActive(int index) {
  return index >= 0 && ((g_mgr.primary.mission == index && SlotRuns(g_mgr.primary, false)) ||
                        (g_mgr.secondary.mission == index && SlotRuns(g_mgr.secondary, false)));
}
// Asks only whether a slot holds a class, not which state the slot is in. The index is tested
// first because KindOf(-1) would answer for mission 0.
bool CMissionMgr::IsKind1MissionActive() {
  return (g_mgr.primary.mission >= 0 && KindOf(g_mgr.primary.mission) == kMissionKindClass) ||
         (g_mgr.secondary.mission >= 0 && KindOf(g_mgr.secondary.mission) == kMissionKindClass);
}
bool CMissionMgr::IsKind5MissionActive() {
  return (g_mgr.primary.mission >= 0 && KindOf(g_mgr.primary.mission) == kMissionKindConcurrent) ||
         (g_mgr.secondary.mission >= 0 &&
          KindOf(g_mgr.secondary.mission) == kMissionKindConcurrent);
}
bool CMissionMgr::IsGangMissionRunning() {
  char buffer[64];
  for (const CMissionSlot* s : {&g_mgr.primary, &g_mgr.secondary}) {
    if (s->mission < 0) continue;
    // Tests the short name, so a script with the base name \"2_G2\" counts.
    const char* name = GetMissionShortName(s->mission, buffer, sizeof(buffer));
    if (name && std::strstr(name, "_G")) return true;
  }
  return false;
}
bool CMissionMgr::IsAllyBlockingMissionRunning() {
  for (const CMissionSlot* s : {&g_mgr.primary, &g_mgr.secondary})
    if (s->mission >= 0 && !GetMissionData(s->mission)->AlliesAllowed()) return true;
  return false;
}

// Finds the first class on offer; it need not be in a slot.
int CMissionMgr::FindActiveKind1Mission() {
  for (int i = 0; i < GetNumMissions(); ++i)
    if ((g_mgr.statuses[static_cast<size_t>(i)].flags & kMissionAvailable) &&
        KindOf(i) == kMissionKindClass)
      return i;
  return -1;
}

// Nothing can start while the secondary slot is active or either slot holds a class. Beyond that,
// class and concurrent missions may start beside an active primary mission, while other kinds may
// not. Without `strict`, the mission already in the primary slot is still accepted.
bool CMissionMgr::CanStartMission(int index, bool strict) {
  if (g_mgr.secondary.Runs(true) || IsKind1MissionActive()) return false;
  const int32_t kind = KindOf(index);
  if (kind != kMissionKindClass && kind != kMissionKindConcurrent && g_mgr.primary.Runs(true))
    return !strict && g_mgr.primary.mission == index;
  return true;
}

// Returns 2 when there is no mission the question applies to, 1 when it could be asked but `ask`
// is false, and 0 when it has just been opened. While the question is open, later calls return the
// HUD's answer.
int32_t CMissionMgr::AskExitMission(bool ask) {
  CMissionSlot& p = g_mgr.primary;
  const int g2 = FindMission(ComputeNameHash("2_G2"));
  // A primary mission that allows concurrent ones cannot be left this way, except while \"2_G2\"
  // is in a slot. If that mission is not in the table its index is -1, which never counts as
  // active.
  if (p.mission < 0 || !p.Runs(false) || (p.concurrentAllowed && !IsMissionActive(g2))) return 2;
  if (p.exitQuestionOpen) return svc::Hud().QuestionAnswer(&p);
  if (!ask) return 1;
  p.exitQuestionOpen = true;
  svc::Hud().OpenQuestion(&p, "EXIT_MISSION", "EXIT_BUTTONS");
  return 0;
}

int32_t CMissionMgr::GetTriggerValue(int index) {
  // The trigger tracks that carry the value are not built yet: no mission
  // has one.
  (void)index;
  return -1;
}

// Searches depth first for a mission on offer. A mission node ends its own branch, whether
// available or not, and the caller goes on with the next sibling. The result points into the
// record table, so it must not be kept past Shutdown or another table set-up.
CMissionData* CMissionMgr::FindAvailableMissionIn(ActionNode* node) {
  if (!node) return nullptr;
  for (size_t i = 0; i < g_mgr.nodes.size(); ++i)
    if (g_mgr.nodes[i] == node)
      return (g_mgr.statuses[i].flags & kMissionAvailable) ? &g_mgr.records[i] : nullptr;
  for (int c = 0; c < node->GetChildCount(); ++c)
    if (CMissionData* d = FindAvailableMissionIn(node->GetChild(c))) return d;
  return nullptr;
}

bool CMissionMgr::IsStoryMissionPassed(int index) {
  // The statuses are indexed directly below, so a bad index has to stop here.
  if (!InRange(index)) return false;
  const CMissionData& d = g_mgr.records[static_cast<size_t>(index)];
  return d.IsStoryKind() && !d.Hidden() && g_mgr.statuses[static_cast<size_t>(index)].passes > 0;
}

int32_t CMissionMgr::CountPassesInGroup(HashID group, ActionNode* node) {
  return SumInGroup(group, node, false);
}
int32_t CMissionMgr::CountAttemptsInGroup(HashID group, ActionNode* node) {
  return SumInGroup(group, node, true);
}

// The primary mission's dictionary is searched first, so its texture wins when both have the same
// name.
NiTexture* CMissionMgr::FindMissionTexture(const char* name) {
  if (!name) return nullptr;
  for (const CMissionSlot* s : {&g_mgr.primary, &g_mgr.secondary})
    if (s->mission >= 0 && s->textureDictionary >= 0)
      if (NiTexture* t = svc::Render().FindDictionaryTexture(s->textureDictionary, name)) return t;
  return nullptr;
}

NiTexture* CMissionMgr::FindSlotTexture(uint32_t key) {
  for (const CMissionSlot* s : {&g_mgr.primary, &g_mgr.secondary})
    for (int32_t i = 0; i < s->itemTextureCount; ++i)
      if (s->itemTextures[i].key == key) return s->itemTextures[i].texture;
  return nullptr;
}

void CMissionMgr::FadeOut() {
  svc::Camera().SetFadeColour(0, 0, 0, 255);
  // The camera service keeps the time in milliseconds, while Fade is given seconds.
  svc::Camera().Fade(svc::Camera().FadeTimeMs() / 1000.0f, true);
}

void CMissionMgr::FadeIn() {
  svc::Camera().SetFadeColour(0, 0, 0, 255);
  svc::Camera().Fade(svc::Camera().FadeTimeMs() / 1000.0f, false);
}

// Passing null clears the player. A ped without an entity is accepted but not tracked, so it is
// never dropped on its own and the caller must replace it in time.
void CMissionMgr::SetPlayer(CPed* ped) {
  CEntity* entity = ped ? svc::Peds().PedEntity(ped) : nullptr;
  g_mgr.playerEntity.Set(entity);
  // A registration the safe-reference store refused leaves no player.
  if (entity && !g_mgr.playerEntity.Get()) ped = nullptr;
  g_mgr.player = ped;
  g_mgr.playerTracked = entity != nullptr && ped != nullptr;
  SetContextsPed(ped);
}

// Checks the entity first, so a ped whose tracked entity has gone is not handed out.
CPed* CMissionMgr::GetPlayer() {
  DropLostPlayer();
  return g_mgr.player;
}

bool CMissionMgr::IsLoaded() { return g_mgr.loaded; }
int32_t CMissionMgr::GetPassedCount() { return g_mgr.passedCount; }
int32_t CMissionMgr::GetStoryCount() { return g_mgr.storyCount; }

// --- State ------------------------------------------------------------------------------

void SetMissionTableForTest(ActionNode* ownedRoot, std::vector<ActionNode*> nodes,
                            std::vector<CMissionData> records) {
  ResetMissionMgrState();
  g_mgr.ownedRoot = ownedRoot;
  g_mgr.tree = ownedRoot;
  // Makes both lists equally long: missing nodes become null and surplus ones are cut, so an index
  // valid for the records is valid for the nodes.
  nodes.resize(records.size());
  g_mgr.nodes = std::move(nodes);
  g_mgr.records = std::move(records);
  g_mgr.statuses.assign(g_mgr.records.size(), CMissionStatus{});
  CountStory();
  g_mgr.loaded = true;
}

// Puts the whole manager back to its initial state. The entries are released first, while the
// statuses they clear flags in still exist.
void ResetMissionMgrState() {
  for (CMissionController& c : g_controllers) {
    c.ReleaseQuiet();
    c.~CMissionController();
    new (&c) CMissionController;
  }
  // Saved first because the assignment below wipes it. The tree is destroyed last, when the
  // manager no longer holds pointers to its nodes.
  ActionNode* owned = g_mgr.ownedRoot;
  g_mgr = MgrState{};
  if (owned) DestroyNode(owned);
  CMissionMgr::s_tutorialPause = 0;
  CMissionMgr::s_launchedThisFrame = 0;
  CMissionMgr::s_autoRestart = 0;
  CMissionMgr::s_reevaluateAll = 0;
  CMissionMgr::s_forceRunAllowed = 0;
  CMissionMgr::s_tutorialDone = 1;
  std::fill(std::begin(CMissionMgr::s_stealthExit), std::end(CMissionMgr::s_stealthExit), 0.0f);
}

// --- Starting ---------------------------------------------------------------------------

void CMissionMgr::StartMission(int index, bool force) {
  if (!InRange(index)) return;
  const CMissionData& d = g_mgr.records[static_cast<size_t>(index)];
  CMissionSlot& p = g_mgr.primary;
  if (d.Kind() == kMissionKindClass || d.Kind() == kMissionKindConcurrent) {
    const int g2 = FindMission(ComputeNameHash("2_G2"));
    // A class or concurrent mission cannot simply displace a running primary mission that was
    // started by choice. The request goes to that mission if it allows no concurrent one, if the
    // newcomer is a class, or if an arcade mission is wanted during \"2_G2\".
    if (p.mission != index && p.Runs(false) && !GetMissionData(p.mission)->StartsAutomatically() &&
        (!p.concurrentAllowed || d.Kind() == kMissionKindClass ||
         (IsArcadeMission(index) && IsMissionActive(g2)))) {
      // With `force` the running mission is abandoned for the new one; otherwise the player is
      // asked. Either way the slot takes over the request and nothing is started here.
      force ? p.AbandonFor(index) : p.AskToLeaveFor(index);
      return;
    }
  }
  svc::Hud().RadarClearCategories();
  if (d.RadarCategory()) svc::Hud().RadarShowCategory(9);
  if (d.Kind() == kMissionKindConcurrent) {
    // A concurrent mission is refused while the primary slot is starting or ending; the caller
    // gets no sign of it and has to try again.
    if (p.mission >= 0 && (p.state == kSlotStarting || p.state == kSlotEnding)) return;
    g_mgr.secondary.StartInSlot(index);
  } else {
    p.StartInSlot(index);
  }
}
