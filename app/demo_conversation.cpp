/*
 * Stands a civilian in front of the player and runs one dialog between them. The first step starts
 * it; later steps copy the speech and lip figures into the file's state and stop a talk still
 * active at the row's end.
 */
#include "app/demo_conversation.h"

#include <cmath>

#include "app/demo_cutscene.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "story/conversations/conversation_mgr.h"
#include "story/speech/dialog_speech.h"
#include "story/speech/lip_sync_table.h"

namespace {
// Within the conversation's placing range, so nobody is moved.
constexpr float kTalkDistance = 1.8f;

struct State {
  bool started = false;
  int32_t frames = 0;
  DemoConversationSummary summary;
} g;
}  // namespace

void StepDemoConversation() {
  ReleaseDemoWalkStick();
  if (!g.started) {
    g.started = true;
    FinishDemoCutscene();
    CPed* player = FindPlayerPed();
    CPed* civilian = DemoCivilian(0);
    // The started flag is already set, so a missing ped means no talk until the state is reset.
    if (!player || !civilian) return;
    CVector ahead;
    player->GetForward(ahead);
    ahead.z = 0.0f;
    if (ahead.MagnitudeSqr() > 0.0f) ahead.Normalise();
    const CVector at = player->GetPosition() + ahead * kTalkDistance;
    civilian->Teleport(at.x, at.y, at.z);
    CConversationMgr::StartWithTwo(civilian, player, kDemoDialogTree, kDemoDialogNode);
    return;
  }
  g.summary.lines = CDialogSpeech::LinesSpoken();
  g.summary.lipPeak = CLipSyncTable::PeakValue();
  // The yard that follows is free play.
  const uint32_t frame = HeadlessFramesRun();
  const DemoPhaseRow* row = DemoPhaseAt(frame);
  // True from the row's last frame: with 50 frames from frame 100, the talk is ended on 149.
  if (row && frame + 1 >= row->firstFrame + row->frames && CConversationMgr::IsActive())
    CConversationMgr::End();
}

DemoConversationSummary DemoConversationCounts() { return g.summary; }

void ResetDemoConversationState() { g = State{}; }
