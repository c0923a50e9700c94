/*
 * Runs the tracks that tie a playing node to scripts, missions and on-screen text. Start stores
 * the context, from which later calls read the ped, the prop and the controller, and an update
 * that returns false asks to finish. Settings and counters live in the track's image and are read
 * by field offset. The script track does its work in End, where the script's result may pick a
 * child node to play, while the mission track polls the story service. The two per-frame text
 * tracks share file-wide stamps, so the instances of one kind compete for a single draw.
 */
#include "acttree/controller/story_tracks.h"

#include <cstddef>
#include <cstring>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/world_service.h"

namespace {
constexpr int kSkipButton = 7;
constexpr float kSkipThreshold = 0.1f;

// The game-timer value each text kind last drew at; none drawn yet.
struct TextStamps {
  bool textDrawn = false;
  uint32_t text = 0;
  bool drawDrawn = false;
  uint32_t draw = 0;
} g_stamps;

// True once per game-timer value.
bool TakeStamp(bool& drawn, uint32_t& stamp) {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The flag is needed beside the stamp because the stamp starts at 0: without it a draw at time 0
  // would count as already done. After a draw at 500, another call at 500 gets false and one at
  // 516 gets true.
  if (drawn && stamp == now) return false;
  drawn = true;
  stamp = now;
  return true;
}

bool IsPlayer(CPed* ped) { return ped && svc::Peds().IsPlayerPed(svc::Peds().PedEntity(ped)); }

// The social partner of a ped, as an entity; null for none.
CEntity* Partner(CPed* ped) { return ped ? svc::AI().SocialPartner(ped) : nullptr; }
}  // namespace

// A stamp left over from an earlier run could equal the new run's timer value and suppress its
// first draw.
void ResetTextTrackStamps() { g_stamps = TextStamps{}; }

// --- Script ------------------------------------------------------------------------------

ScriptTrack::ScriptTrack() : Track(sizeof(ScriptTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool ScriptTrack::Start(ActionContext* context) {
  m_context = context;
  // The count lives in the image, so it must go back to 0 here or a replayed track would finish at
  // its first update.
  Image().Set<int32_t>(offsetof(ScriptTrackImage, updates), 0);
  return true;
}

bool ScriptTrack::Update(float) {
  const int32_t seen = Image().Get<int32_t>(offsetof(ScriptTrackImage, updates)) + 1;
  Image().Set<int32_t>(offsetof(ScriptTrackImage, updates), seen);
  // The first update stores 1 and goes on; the second stores 2 and finishes.
  return seen < 2;
}

bool ScriptTrack::End() {
  using S = ScriptTrackImage;
  const char* script = TextField(offsetof(S, script));
  const char* function = TextField(offsetof(S, function));
  if (!function || !*function) return true;
  ScriptService& scripts = svc::Script();
  int32_t result = 0;
  // With arguments, the call returns before the branch field is read, so its result never chooses
  // a node. The ped handle wins over the trigger index when both are asked for; either raises the
  // count to 2 and fills `first`, with -1 standing for a missing ped or prop.
  if (Image().Get<uint8_t>(offsetof(S, passArguments))) {
    int32_t count = 1;
    int32_t first = 0;
    CPed* ped = m_context ? m_context->Ped : nullptr;
    if (Image().Get<uint8_t>(offsetof(S, passPedHandle))) {
      count = 2;
      first = ped ? svc::Peds().PedScriptHandle(ped) : -1;
    } else if (Image().Get<uint8_t>(offsetof(S, passTrigger)) == 1) {
      count = 2;
      const CEntity* prop = m_context ? m_context->Object : nullptr;
      // The context's own prop comes first; the one the ped is using is only a fallback.
      if (!prop && ped) prop = svc::Peds().PedUsedProp(ped);
      first = prop ? svc::World().PropTriggerIndex(prop) : -1;
    }
    scripts.CallTrackFunction(script, function, count, first,
                              Image().Get<float>(offsetof(S, number)), &result);
    return true;
  }
  if (!scripts.CallTrackFunction(script, function, 0, 0, 0.0f, &result)) return true;
  if (!Image().Get<uint8_t>(offsetof(S, branch))) return true;
  ActionController* controller = m_context ? m_context->Controller : nullptr;
  ActionNode* node = controller ? controller->CurrentNode : nullptr;
  // The result is a child index. With three children, 0 to 2 are accepted, while -1 or 3 makes End
  // return false, as does having no current node.
  if (!node || result < 0 || result >= node->GetChildCount()) return false;
  ActionNode* child = node->GetChild(result);
  // The child may offer nothing playable in this context; then no node is started, yet End still
  // succeeds.
  if (ActionNode* next = child ? child->SelectPlayable(m_context) : nullptr) {
    controller->PlayNode(next);
  }
  return true;
}

// --- Mission -----------------------------------------------------------------------------

MissionTrack::MissionTrack() : Track(sizeof(MissionTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<int32_t>(offsetof(MissionTrackImage, started), -1);
}

bool MissionTrack::Start(ActionContext* context) {
  using M = MissionTrackImage;
  m_context = context;
  const HashID key = Image().Get<uint32_t>(offsetof(M, mission));
  // A zero key fails before the image is touched, so `started` keeps its earlier value.
  if (key == 0) return false;
  const int32_t mission = svc::Story().FindMission(key);
  // A mission that isn't found is stored as a negative index. Start still succeeds, and the first
  // update then ends the track.
  Image().Set<int32_t>(offsetof(M, started), mission);
  if (mission >= 0)
    svc::Story().StartMissionFromTrack(mission, Image().Get<uint8_t>(offsetof(M, option)));
  return true;
}

bool MissionTrack::Update(float) {
  const int32_t mission = Image().Get<int32_t>(offsetof(MissionTrackImage, started));
  if (mission < 0) return false;
  StoryService& story = svc::Story();
  // The mission may sit in either of the two running slots, so both are compared before the track
  // ends.
  return story.RunningMission(0) == mission || story.RunningMission(1) == mission;
}

// --- TextLine ----------------------------------------------------------------------------

TextLineTrack::TextLineTrack() : Track(sizeof(TextLineTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool TextLineTrack::Start(ActionContext* context) {
  m_context = context;
  const char* key = TextField(offsetof(TextLineTrackImage, textKey));
  // The line is shown for the track's whole length. With no key nothing is shown, but the track
  // still waits for the button.
  if (key) svc::Hud().ShowScriptTextLine(key, EndTime() - StartTime());
  return true;
}

bool TextLineTrack::Update(float) { return GetPadButtonValue(kSkipButton, 0) <= kSkipThreshold; }

// --- Text --------------------------------------------------------------------------------

TextTrack::TextTrack() : Track(sizeof(TextTrackImage)) {
  Image().Set<uint8_t>(offsetof(TextTrackImage, style2), 1);
  Image().Set<uint8_t>(offsetof(TextTrackImage, right), 1);
}

bool TextTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool TextTrack::Update(float) {
  using T = TextTrackImage;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  // An AI ped in a social exchange shows its text only when the partner is the player; having no
  // partner ends the track too. The player's own ped and peds outside an exchange skip this test.
  if (ped && !IsPlayer(ped) && svc::Peds().InSocialExchange(ped)) {
    CEntity* partner = Partner(ped);
    if (!partner || !svc::Peds().IsPlayerPed(partner)) return false;
  }
  // The stamp is taken before the key is looked up, so a track without a key still uses up the
  // draw for this timer value.
  if (!TakeStamp(g_stamps.textDrawn, g_stamps.text)) return true;
  const char* key = TextField(offsetof(T, textKey));
  if (!key) return true;
  // Only the low 16 bits count, read as signed: 0x10002 gives font 2 and 0xffff gives -1.
  const int32_t font = static_cast<int16_t>(Image().Get<int32_t>(offsetof(T, font)) & 0xffff);
  svc::Hud().DrawTrackText(key, font, Image().Get<int32_t>(offsetof(T, x)),
                           Image().Get<int32_t>(offsetof(T, y)),
                           Image().Get<uint8_t>(offsetof(T, style2)) != 0,
                           Image().Get<uint8_t>(offsetof(T, right)) != 0);
  return true;
}

// --- TextGood ----------------------------------------------------------------------------

DrawTextTrack::DrawTextTrack() : Track(sizeof(DrawTextTrackImage)) {}

bool DrawTextTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool DrawTextTrack::Update(float) {
  using T = DrawTextTrackImage;
  CPed* ped = m_context ? m_context->Ped : nullptr;
  if (ped && !IsPlayer(ped) && svc::Peds().InSocialExchange(ped)) {
    CEntity* partner = Partner(ped);
    const bool shown =
        partner && svc::Peds().IsPlayerPed(partner) && svc::Script().SocialSubtitlesEnabled();
    // Unlike TextTrack, a ped whose partner is missing keeps its track and its text. Only an
    // existing partner who is not the player, or subtitles being off, ends it.
    if (partner && !shown) return false;
  }
  if (!TakeStamp(g_stamps.drawDrawn, g_stamps.draw)) return true;
  const char* key = TextField(offsetof(T, textKey));
  if (key) svc::Hud().PostTextLine(Image().Get<int32_t>(offsetof(T, line)), key);
  return true;
}
