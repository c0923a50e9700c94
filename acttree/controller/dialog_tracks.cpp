/*
 * Runs conversations line by line: each dialog track requests its speech or shows its subtitle,
 * sets up a camera shot, and on ending plays the node that follows. The lines cooperate through
 * one shared record, which holds the current line, a count of existing line tracks, a cancel flag
 * and two slots for speech requested in advance. The speech system asks the gate callbacks whether
 * a requested line may begin, and they answer from the current line's due time. While one line
 * runs it can request the next, whose Start then recognises the request in the slot. Two further
 * tracks control the conversation camera on their own.
 */
#include "acttree/controller/dialog_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"

namespace {
constexpr int32_t kConversationCamera = 10;
constexpr int32_t kFollowCamera = 1;
constexpr int kSkipButton = 7;
// A spoken line is kept at least this long after its due time; a line with just a subtitle ends
// once this has passed.
constexpr int32_t kMinimumLineMs = 2000;
// Speakers 0..7 are participants; these two are the context's own.
constexpr int32_t kSpeakerContextPed = 8;
constexpr int32_t kSpeakerGrappleTarget = 9;
constexpr int32_t kStopMode = 4;
constexpr int32_t kStopPriority = 25;

// Identifies one speech request made in advance. Ped, event and line must all match before a line
// accepts the request as its own.
struct LookAheadSlot {
  bool queued = false;
  CPed* ped = nullptr;
  int32_t event = -1;
  int32_t line = -1;
};

// State common to all lines. The current pointer does not own its track and is cleared by both End
// and the destructor; slotInUse names the slot filled last.
struct DialogShared {
  DialogLineTrack* current = nullptr;
  int32_t live = 0;
  bool cancel = false;
  LookAheadSlot slots[2];
  int32_t slotInUse = 0;
  int32_t released = 0;
} g_dialog;

// The two slot indices handed to the speech system as user data.
int32_t g_slotIds[2] = {0, 1};

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

HashID Key(const char* s) { return ComputeNameHash(s); }

// Looks inside the group first and falls back to a top-level entry of the same name, so the
// grouped one wins if both exist. A null or empty name finds nothing.
const void* FindNamed(const char* name, HashID type, const char* group) {
  if (!name || !*name) return nullptr;
  if (Butes* b = FindButes(HashIDPath{Key(group), Key(name)}, type)) return b;
  return FindButes(HashIDPath{Key(name)}, type);
}

CPed* Participant(int32_t index) { return svc::Story().ConversationParticipant(index); }

// Stops the speech of the slot's ped, if a request is queued, and empties the slot in any case.
void StopSlot(LookAheadSlot& slot) {
  if (slot.queued && slot.ped) svc::Audio().StopPedSpeech(slot.ped, kStopMode, kStopPriority);
  slot = LookAheadSlot{};
}

CEntity* AsEntity(CPed* ped) { return ped ? svc::Peds().PedEntity(ped) : nullptr; }
}  // namespace

// The conversation camera keeps its shots under "Cinematic"/"Shots".
const void* FindCinematicShotButes(const char* name) {
  if (!name || !*name) return nullptr;
  // The deepest path is tried first, then the name directly under "Cinematic", then the name by
  // itself.
  if (Butes* b = FindButes(HashIDPath{Key("Cinematic"), Key("Shots"), Key(name)},
                           gTypeKey_CinematicShotButes))
    return b;
  return FindNamed(name, gTypeKey_CinematicShotButes, "Cinematic");
}

const void* FindCinematicSettingsButes(const char* name) {
  return FindNamed(name, gTypeKey_CinematicButes, "Cinematic");
}

// --- Cinematic ---------------------------------------------------------------------------

CinematicTrack::CinematicTrack() : Track(sizeof(CinematicTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<uint8_t>(offsetof(CinematicTrackImage, giveShot), 1);
  Image().Set<int32_t>(offsetof(CinematicTrackImage, secondSubject), 1);
}

// Switching to the conversation camera takes precedence over going back to the follow camera.
// Giving a shot is a separate choice and happens with either or neither.
bool CinematicTrack::Start(ActionContext* context) {
  using C = CinematicTrackImage;
  m_context = context;
  CameraService& camera = svc::Camera();
  const char* settingsName = TextField(offsetof(C, settings));
  const void* settings = FindCinematicSettingsButes(settingsName);
  if (Image().Get<uint8_t>(offsetof(C, useCinematicCamera))) {
    camera.SetWidescreenBars(Image().Get<uint8_t>(offsetof(C, widescreen)) != 0);
    camera.SwitchCamera(kConversationCamera, 1);
    camera.SetConversationSettings(settings);
  } else if (Image().Get<uint8_t>(offsetof(C, backToFollowCamera))) {
    camera.SwitchCamera(kFollowCamera, 1);
    camera.SetWidescreenBars(false);
  }
  if (Image().Get<uint8_t>(offsetof(C, giveShot))) {
    ConvShot shot;
    shot.subjects[0] = AsEntity(Participant(Image().Get<int32_t>(offsetof(C, firstSubject))));
    shot.subjects[1] = AsEntity(Participant(Image().Get<int32_t>(offsetof(C, secondSubject))));
    shot.option = Image().Get<int32_t>(offsetof(C, option));
    shot.flags[0] = 1;
    shot.flags[1] = 0;
    shot.shot = FindCinematicShotButes(TextField(offsetof(C, shot)));
    shot.settings = settings;
    camera.GiveConversationShot(shot, false, true);
  }
  return true;
}

// --- DialogShot --------------------------------------------------------------------------

DialogShotTrack::DialogShotTrack() : Track(sizeof(DialogShotTrackImage)) {
  using D = DialogShotTrackImage;
  Image().Set<int32_t>(offsetof(D, option), 1000);
  Image().Set<uint8_t>(offsetof(D, flagA), 1);
  Image().Set<uint8_t>(offsetof(D, passFlag), 1);
  Image().Set<uint8_t>(offsetof(D, flagC), 1);
}

// Offers a shot to the conversation camera, and goes back to the follow camera if it is refused.
bool DialogShotTrack::Start(ActionContext* context) {
  using D = DialogShotTrackImage;
  m_context = context;
  CameraService& camera = svc::Camera();
  // A switch still pending counts as engaged, so a shot right after the switch is handled like one
  // in mid-conversation.
  const bool engaged = camera.ActiveCameraSlot() == kConversationCamera ||
                       camera.PendingCameraSlot() == kConversationCamera;
  const char* shotName = TextField(offsetof(D, shot));
  if (!shotName && !engaged) return true;
  ConvShot shot;
  shot.shot = FindCinematicShotButes(shotName);
  shot.settings = FindCinematicSettingsButes(TextField(offsetof(D, settings)));
  shot.option = Image().Get<int32_t>(offsetof(D, option));
  shot.flags[0] = Image().Get<uint8_t>(offsetof(D, flagA));
  shot.flags[1] = Image().Get<uint8_t>(offsetof(D, flagB));
  shot.flags[2] = Image().Get<uint8_t>(offsetof(D, flagC));
  const bool fromContext = Image().Get<uint8_t>(offsetof(D, subjectsFromContext)) != 0;
  // The subjects come from the context when the data asks for it, or when a found shot is given
  // outside the conversation camera. The second subject is the grapple partner, else the ped's
  // target, else the ped itself, so it is filled even for a lone ped.
  if ((fromContext || (!engaged && shot.shot)) && context && context->Ped) {
    CPed* ped = context->Ped;
    CEntity* second = AsEntity(svc::Peds().GrapplePartner(ped));
    if (!second) second = svc::Peds().PedTarget(AsEntity(ped));
    if (!second) second = AsEntity(ped);
    shot.subjects[0] = AsEntity(ped);
    shot.subjects[1] = second;
  }
  const bool lock = Image().Get<uint8_t>(offsetof(D, lockChanges)) != 0;
  // A lock request without a shot works as an unlock, and comes before the offer below.
  if (lock && !shot.shot) camera.AllowCameraChange(true);
  const bool flag = Image().Get<uint8_t>(offsetof(D, passFlag)) != 0;
  if (!camera.GiveConversationShot(shot, true, flag)) {
    camera.AllowCameraChange(true);
    camera.SwitchCamera(kFollowCamera, 1);
    camera.PlaceCameraAtCurrent();
    return false;
  }
  // Locked after the shot is accepted, so a refused one cannot leave the camera held.
  if (lock && shot.shot) camera.AllowCameraChange(false);
  return true;
}

// --- CancelConversation --------------------------------------------------------------------

CancelConversationTrack::CancelConversationTrack() : Track(sizeof(CancelConversationTrackImage)) {}

bool CancelConversationTrack::Start(ActionContext*) {
  DialogLineTrack::CancelConversation();
  return true;
}

// --- DialogLine ----------------------------------------------------------------------------

void DialogLineTrack::CancelConversation() {
  // Ignored when no line exists. The flag is lowered when the last line is destroyed, so one
  // raised now would stay up and cancel the next conversation's first line.
  if (g_dialog.live > 0) g_dialog.cancel = true;
}
bool DialogLineTrack::CancelFlag() { return g_dialog.cancel; }
int32_t DialogLineTrack::LiveLineCount() { return g_dialog.live; }
DialogLineTrack* DialogLineTrack::CurrentLine() { return g_dialog.current; }
int32_t DialogLineTrack::ReleasedLines() { return g_dialog.released; }

// Clears everything but the count. Existing tracks still lower it when destroyed, so starting
// again from 0 would put it out of step with them.
void DialogLineTrack::ResetSharedState() {
  const int32_t live = g_dialog.live;
  g_dialog = DialogShared{};
  g_dialog.live = live;
}

DialogLineTrack::DialogLineTrack() : Track(sizeof(DialogLineTrackImage)) {
  using D = DialogLineTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  for (uint32_t off : {offsetof(D, alternate), offsetof(D, faceEachOther),
                       offsetof(D, showSubtitle), offsetof(D, playSpeech), offsetof(D, reverseShot),
                       offsetof(D, chain), offsetof(D, lookAhead)}) {
    Image().Set<uint8_t>(off, 1);
  }
  // Counts objects, not running lines: a track that LookAhead creates just to read is included
  // until it is deleted.
  ++g_dialog.live;
}

// Keeps the shared pointer from dangling, and ends a cancellation once the last line is gone.
DialogLineTrack::~DialogLineTrack() {
  if (g_dialog.current == this) g_dialog.current = nullptr;
  if (--g_dialog.live <= 0) {
    g_dialog.live = 0;
    g_dialog.cancel = false;
  }
}

bool DialogLineTrack::Released() const {
  return P<uint8_t>(offsetof(DialogLineTrackImage, released)) != 0;
}

// Numbers outside 0 to 9 give null, as does a grapple speaker without a context ped. Start then
// drops the speech and falls back on the subtitle.
CPed* DialogLineTrack::ResolveSpeaker(ActionContext* context) const {
  const int32_t speaker = P<int32_t>(offsetof(DialogLineTrackImage, speaker));
  CPed* own = context ? context->Ped : nullptr;
  if (speaker == kSpeakerContextPed) return own;
  if (speaker == kSpeakerGrappleTarget) return own ? svc::Peds().GrapplePartner(own) : nullptr;
  return speaker >= 0 && speaker < kSpeakerContextPed ? Participant(speaker) : nullptr;
}

// Sets the line up and degrades step by step: missing text turns the subtitle off, a failed speech
// request turns the speech off, and with neither left it returns false.
bool DialogLineTrack::Start(ActionContext* context) {
  using D = DialogLineTrackImage;
  m_context = context;
  m_speaker = nullptr;
  // Set before any speech is requested, because the gates find their line through this pointer.
  g_dialog.current = this;
  SetP<uint8_t>(offsetof(D, lookAheadToDo), 1);
  SetP<uint8_t>(offsetof(D, noLookAhead), 1);

  const int32_t speaker = P<int32_t>(offsetof(D, speaker));
  if (speaker < kSpeakerContextPed) {
    StoryService& story = svc::Story();
    if (P<uint8_t>(offsetof(D, setSpeaker))) {
      story.SetConversationSpeaker(speaker);
    } else if (P<uint8_t>(offsetof(D, alternate))) {
      // Speaker 0 hands over to 1, and any other speaker to 0.
      story.SetConversationSpeaker(story.ConversationSpeaker() == 0 ? 1 : 0);
    }
  }

  const char* key = TextField(offsetof(D, textKey));
  const char16_t* text = key ? svc::Hud().LookupText(key) : nullptr;
  if (!text || !*text) SetP<uint8_t>(offsetof(D, showSubtitle), 0);
  if (!P<uint8_t>(offsetof(D, showSubtitle)) && !P<uint8_t>(offsetof(D, playSpeech))) return false;

  SetP<int32_t>(offsetof(D, minimumMs), kMinimumLineMs);

  if (P<uint8_t>(offsetof(D, playSpeech))) {
    const char* eventName = TextField(offsetof(D, eventName));
    const int32_t event = eventName ? svc::Audio().SpeechEventNumber(eventName) : -1;
    if (event < 0) {
      SetP<uint8_t>(offsetof(D, playSpeech), 0);
    } else {
      const int32_t line = P<int32_t>(offsetof(D, line));
      SetP<int32_t>(offsetof(D, eventNumber), event);
      SetP<int32_t>(offsetof(D, lineInUse), line);
      SetP<uint8_t>(offsetof(D, released), 0);
      m_speaker = ResolveSpeaker(context);
      if (!m_speaker) {
        SetP<uint8_t>(offsetof(D, playSpeech), 0);
      } else {
        const LookAheadSlot& slot = g_dialog.slots[g_dialog.slotInUse];
        // The previous line may have requested this very speech in advance; asking again would
        // duplicate it.
        const bool onItsWay =
            slot.queued && slot.ped == m_speaker && slot.event == event && slot.line == line;
        if (!onItsWay &&
            !svc::Audio().RequestSpeechLine(m_speaker, event, line, &DialogLineGate, this, false,
                                            P<uint8_t>(offsetof(D, requestOption)))) {
          SetP<uint8_t>(offsetof(D, playSpeech), 0);
        }
      }
    }
  }

  // No speech means that no gate call will release the line, so the subtitle is shown and the line
  // released right here.
  if (!P<uint8_t>(offsetof(D, playSpeech))) {
    if (!P<uint8_t>(offsetof(D, showSubtitle))) return false;
    int32_t box[4] = {70, 350, 540, 93};
    float textAt[2] = {0.8f, 1.0f};
    uint8_t rgba[4] = {225, 225, 225, 90};
    if (Butes* b = GetDefaultButes(ButesType::CinematicButes)) {
      const int32_t left = b->Image().Get<int32_t>(24), top = b->Image().Get<int32_t>(28);
      box[0] = left;
      box[1] = top;
      // The settings store edges while the box wants a size: left 70 and right 610 give a width of
      // 540. The values set above serve when there are no default settings.
      box[2] = b->Image().Get<int32_t>(32) - left;
      box[3] = b->Image().Get<int32_t>(36) - top;
      textAt[0] = b->Image().Get<float>(40);
      textAt[1] = b->Image().Get<float>(44);
      for (int i = 0; i < 4; ++i)
        rgba[i] = static_cast<uint8_t>(b->Image().Get<int32_t>(48 + 4 * i));
    }
    svc::Hud().ShowSubtitle(key, P<int32_t>(offsetof(D, minimumMs)), box, textAt, rgba);
    SetP<uint8_t>(offsetof(D, released), 1);
    ++g_dialog.released;
  }

  const float leadIn = P<float>(offsetof(D, leadIn));
  // Seconds become rounded milliseconds, limited so that they fit 32 bits; a value that is not
  // finite counts as 0. A lead-in of 1.5 puts the due time 1500 ms ahead, and -0.25 puts it 250 ms
  // in the past.
  const float leadMs = std::isfinite(leadIn) ? std::round(leadIn * 1000.0f) : 0.0f;
  const int32_t lead = leadMs > 2.0e9f    ? 2000000000
                       : leadMs < -2.0e9f ? -2000000000
                                          : static_cast<int32_t>(leadMs);
  SetP<uint32_t>(offsetof(D, dueTime), Now() + static_cast<uint32_t>(lead));

  const char* shotName = TextField(offsetof(D, shot));
  const bool reverse = P<uint8_t>(offsetof(D, reverseShot)) != 0;
  if (shotName || reverse) {
    ConvShot shot;
    shot.shot = FindCinematicShotButes(shotName);
    shot.option = P<int32_t>(offsetof(D, option));
    // Swaps the two subjects of the shot now showing, so the view turns to the other one. Its
    // framing is kept unless this line names a shot that can be found.
    if (reverse) {
      ConvShot current;
      if (svc::Camera().CurrentConversationShot(current)) {
        if (!shot.shot) shot.shot = current.shot;
        shot.subjects[0] = current.subjects[1];
        shot.subjects[1] = current.subjects[0];
        shot.settings = current.settings;
      }
    }
    svc::Camera().GiveConversationShot(shot, false, true);
  }

  SetP<uint8_t>(offsetof(D, skipWasUp), IsPadButtonBeingPressed(kSkipButton, 0) ? 0 : 1);
  return true;
}

// Returns true while the line should go on: until release, until the due time, through the minimum
// time, and for speech until the ped has finished saying it.
bool DialogLineTrack::Update(float) {
  using D = DialogLineTrackImage;
  const bool speech = P<uint8_t>(offsetof(D, playSpeech)) != 0;
  const bool subtitle = P<uint8_t>(offsetof(D, showSubtitle)) != 0;
  if ((!speech && !subtitle) || g_dialog.cancel) return false;
  const int32_t speaker = P<int32_t>(offsetof(D, speaker));
  if (P<uint8_t>(offsetof(D, faceEachOther)) && speaker < kSpeakerContextPed) {
    svc::Story().FaceConversationPair();
  }
  if (P<uint8_t>(offsetof(D, lookAheadToDo)) && !g_dialog.slots[g_dialog.slotInUse].queued) {
    // Lowered before the request goes out, because DialogLookAheadGate reads it: 0 tells the gate
    // that the earlier line is still current and holds the next one back. The next line's Start
    // raises it again.
    SetP<uint8_t>(offsetof(D, lookAheadToDo), 0);
    LookAhead();
  }
  if (!Released()) return true;
  const uint32_t due = P<uint32_t>(offsetof(D, dueTime));
  const uint32_t now = Now();
  // The signed difference stays right when the millisecond clock wraps: due 0xFFFFFFFB and now 5
  // give 10, so the time has passed.
  if (static_cast<int32_t>(now - due) < 0) return true;
  const uint32_t until = due + static_cast<uint32_t>(P<int32_t>(offsetof(D, minimumMs)));
  const bool held = static_cast<int32_t>(now - until) <= 0;
  if (speech) {
    if (held) return true;
    return m_speaker &&
           svc::Audio().IsPedSayingLine(m_speaker, P<int32_t>(offsetof(D, eventNumber)),
                                        P<int32_t>(offsetof(D, lineInUse)));
  }
  return held && subtitle;
}

// Opens in two stages. The first call at or after the due time releases the line, moves the due
// time on by the pause and still refuses; a later call past that time lets the speech start.
// Started at 1000 with a lead-in of 0.5 and a pause of 0.25, a line is released at 1500 and may
// speak from 1750.
bool DialogLineTrack::Gate() {
  using D = DialogLineTrackImage;
  const uint32_t now = Now();
  if (static_cast<int32_t>(now - P<uint32_t>(offsetof(D, dueTime))) < 0) return false;
  if (!Released()) {
    SetP<uint8_t>(offsetof(D, released), 1);
    ++g_dialog.released;
    const float pauseMs = P<float>(offsetof(D, pause)) * 1000.0f;
    // Pauses that are negative, not finite or too large for the conversion count as 0.
    const int32_t pause = std::isfinite(pauseMs) && pauseMs > 0.0f && pauseMs < 2.0e9f
                              ? static_cast<int32_t>(pauseMs)
                              : 0;
    SetP<uint32_t>(offsetof(D, dueTime), now + static_cast<uint32_t>(pause));
    return false;
  }
  // Restarts the clock, so the minimum time runs from the moment the speech is let through.
  SetP<uint32_t>(offsetof(D, dueTime), now);
  return true;
}

// The user data is ignored in favour of the current line. With no current line nothing is left to
// wait for, and the speech may go.
bool DialogLineTrack::DialogLineGate(void*) {
  if (!g_dialog.current) return true;
  return g_dialog.current->Gate();
}

// Holds speech requested in advance until its own line is current. Unlike DialogLineGate, it
// refuses when there is no current line, which is the case between one line's End and the next
// one's Start.
bool DialogLineTrack::DialogLookAheadGate(void*) {
  using D = DialogLineTrackImage;
  DialogLineTrack* line = g_dialog.current;
  if (!line) return false;
  if (!line->P<uint8_t>(offsetof(D, lookAheadToDo))) {
    line->SetP<uint8_t>(offsetof(D, noLookAhead), 1);
    return false;
  }
  LookAheadSlot& slot = g_dialog.slots[g_dialog.slotInUse];
  if (slot.queued && slot.ped == line->m_speaker &&
      slot.event == line->P<int32_t>(offsetof(D, eventNumber)) &&
      slot.line == line->P<int32_t>(offsetof(D, lineInUse))) {
    return line->Gate();
  }
  // The conversation went on to a different line than the one requested, so the request is
  // dropped.
  StopSlot(slot);
  return false;
}

// Finds the dialog line in the node that would follow and requests its speech early, to be held by
// DialogLookAheadGate.
void DialogLineTrack::LookAhead() {
  using D = DialogLineTrackImage;
  if (!P<uint8_t>(offsetof(D, lookAhead)) || P<int32_t>(offsetof(D, speaker)) >= kSpeakerContextPed)
    return;
  if (!m_context || !m_context->Controller) return;
  ActionNode* node = m_context->Controller->CurrentNode;
  // With several children the continuation is open, so a request is made for a single child alone.
  if (!node || node->GetChildCount() != 1 || !node->GetChild(0)) return;
  // End makes this selection again and may get another node; the comparison in Start then fails
  // and the right line is requested.
  ActionNode* next = node->GetChild(0)->SelectPlayable(m_context);
  if (!next) return;
  DialogLineTrack* ahead = nullptr;
  for (int i = 0; i < next->GetTrackCount() && !ahead; ++i) {
    // Tracks are created just to read their data. Those that are not dialog lines are deleted at
    // once, and the one found is deleted at the end, so every path after the search has to reach
    // that delete.
    Track* t = next->CreateTrack(i);
    ahead = dynamic_cast<DialogLineTrack*>(t);
    if (!ahead) delete t;
  }
  if (!ahead) return;
  CPed* ped = nullptr;
  int32_t event = -1;
  const int32_t lineNo = ahead->P<int32_t>(offsetof(D, line));
  if (ahead->P<uint8_t>(offsetof(D, playSpeech))) {
    const char* name = ahead->TextField(offsetof(D, eventName));
    event = name ? svc::Audio().SpeechEventNumber(name) : -1;
    if (event >= 0) ped = ahead->ResolveSpeaker(m_context);
  }
  if (ped) {
    // Takes the other slot: 0 gives 1, and 1 gives 0. The slot is recorded once the request is
    // accepted, so a refused one leaves the shared state as it was.
    const int32_t other = 1 - g_dialog.slotInUse;
    if (svc::Audio().RequestSpeechLine(ped, event, lineNo, &DialogLookAheadGate, &g_slotIds[other],
                                       true, ahead->P<uint8_t>(offsetof(D, requestOption)))) {
      SetP<uint8_t>(offsetof(D, noLookAhead), 0);
      g_dialog.slotInUse = other;
      g_dialog.slots[other] = LookAheadSlot{true, ped, event, lineNo};
    }
  }
  delete ahead;
}

// Stops this line's speech, then either moves the conversation on or, if it was cancelled, drops
// the speech already requested for the next line.
bool DialogLineTrack::End() {
  using D = DialogLineTrackImage;
  if (g_dialog.current == this) g_dialog.current = nullptr;
  if (m_speaker) {
    svc::Audio().StopPedSpeechLine(m_speaker, P<int32_t>(offsetof(D, eventNumber)),
                                   P<int32_t>(offsetof(D, lineInUse)));
  }
  const int32_t speaker = P<int32_t>(offsetof(D, speaker));
  if (P<uint8_t>(offsetof(D, faceEachOther)) && speaker < kSpeakerContextPed) {
    svc::Story().CloseSpeakerMouth();
  }
  // Comes before PlayNode, so it cannot take away a subtitle that the next line puts up.
  svc::Hud().HideSubtitleBox();
  if (!g_dialog.cancel) {
    if (P<uint8_t>(offsetof(D, chain)) && speaker < kSpeakerContextPed && m_context &&
        m_context->Controller) {
      // The successor is taken from the node the controller holds now, under the same single-child
      // rule as in LookAhead. Speakers 8 and 9 do not chain.
      ActionNode* node = m_context->Controller->CurrentNode;
      if (node && node->GetChildCount() == 1 && node->GetChild(0)) {
        if (ActionNode* next = node->GetChild(0)->SelectPlayable(m_context)) {
          m_context->Controller->PlayNode(next);
        }
      }
    }
  } else {
    LookAheadSlot& slot = g_dialog.slots[g_dialog.slotInUse];
    if (slot.queued) StopSlot(slot);
  }
  return true;
}
