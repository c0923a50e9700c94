/*
 * Keeps two chains through one fixed array: the listed objectives from g.head and the unused
 * entries from g.freeHead, both linked by `next` and ended by -1. Add moves an entry from the free
 * chain to the front of the list and Remove moves it back, so an index holds for as long as its
 * objective is listed. Changes to the list, a parameter or a completed flag put off the reminder
 * that ReminderStep shows. One cursor serves both iteration calls.
 */
#include "story/missions/mission_objectives.h"

#include <cstdio>
#include <cstring>

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "services/hud_service.h"

namespace {

struct State {
  CMissionObjective objectives[kMissionObjectives];
  int8_t head = -1;
  int8_t freeHead = 0;
  int32_t count = 0;
  char reminderText[kObjectiveKeyLength + 1] = {};
  int32_t reminderTime = -1;
  uint32_t reminderDue = 0;
  int8_t cursor = -1;

  // Chains all entries 0 to 9 as free, which matches the initial freeHead of 0 and head of -1.
  State() {
    for (int i = 0; i < kMissionObjectives; ++i)
      objectives[i].next = static_cast<int8_t>(i + 1 < kMissionObjectives ? i + 1 : -1);
  }
};
State g;

void Changed() { g.reminderDue = CFrameTimer::m_gameTimeMs + kObjectiveReminderIntervalMs; }

// A null key becomes an empty one; a key longer than 24 characters is cut so that the terminator
// fits.
void CopyKey(char* to, const char* key) {
  std::snprintf(to, kObjectiveKeyLength + 1, "%s", key ? key : "");
}

CObjectiveParam* Param(int32_t index, int32_t param) {
  if (index < 0 || index >= kMissionObjectives || param < 0 || param >= kObjectiveParams) {
    plat::Log("CMissionObjectiveMgr: objective %d parameter %d out of range; ignored", index,
              param);
    return nullptr;
  }
  return &g.objectives[index].params[param];
}

// The cursor moves on before the entry is tested, so a caller may Remove the objective it just
// received even though Remove points that entry's `next` into the free chain. Entries of the other
// kind are passed over for good, so a full walk of each kind needs its own BeginIteration.
CMissionObjective* NextOf(bool completed, int32_t* index) {
  while (g.cursor >= 0 && g.cursor < kMissionObjectives) {
    const int32_t at = g.cursor;
    CMissionObjective& o = g.objectives[at];
    g.cursor = o.next;
    if ((o.completed != 0) == completed) {
      if (index) *index = at;
      return &o;
    }
  }
  g.cursor = -1;
  return nullptr;
}

}  // namespace

void CObjectiveParam::Clear() {
  delete[] text;
  text = nullptr;
  // `i` and `f` keep their old values; `type` alone tells which member counts.
  type = kNone;
}
void CObjectiveParam::SetInt(int32_t v) {
  Clear();
  type = kInt;
  i = v;
}
void CObjectiveParam::SetFloat(float v) {
  Clear();
  type = kFloat;
  f = v;
}
void CObjectiveParam::SetText(const char* key) {
  // The old text is freed before `key` is read, so `key` must not point into this parameter's own
  // text.
  Clear();
  const size_t n = std::strlen(key ? key : "");
  text = new char[n + 1];
  std::memcpy(text, key ? key : "", n + 1);
  type = kText;
}

void CMissionObjective::SetTimeLimit(float seconds) {
  // Summed in 64 bits so that a deadline beyond a 32-bit clock doesn't wrap. At game time 10000,
  // 2.5 seconds give 12500; 0 seconds give the present moment, which still counts as a limit.
  deadlineMs = seconds < 0.0f ? -1
                              : static_cast<int64_t>(CFrameTimer::m_gameTimeMs) +
                                    static_cast<int64_t>(seconds * 1000.0f);
}

void CMissionObjective::PrintText(char* buffer, size_t size) const {
  if (!buffer || size == 0) return;
  // The push order is the parameter order; an entry of type kNone pushes nothing.
  for (int p = 0; p < paramCount && p < kObjectiveParams; ++p) {
    const CObjectiveParam& q = params[p];
    if (q.type == CObjectiveParam::kInt) svc::Hud().PushTextParamInt(q.i);
    if (q.type == CObjectiveParam::kFloat) svc::Hud().PushTextParamFloat(q.f);
    if (q.type == CObjectiveParam::kText) svc::Hud().PushTextParamKey(q.text);
  }
  // Without the text system the key itself is what there is to show.
  if (!svc::Hud().FormatText(textKey, buffer, static_cast<int32_t>(size)))
    std::snprintf(buffer, size, "%s", textKey);
}

void CMissionObjectiveMgr::Reset() {
  // Rebuilds the free chain without following the old links, and frees the parameter texts.
  // Indices handed out earlier no longer name a listed objective.
  for (int i = 0; i < kMissionObjectives; ++i) {
    CMissionObjective& o = g.objectives[i];
    o.textKey[0] = '\0';
    o.paramCount = 0;
    o.completed = 0;
    o.inUse = 0;
    o.deadlineMs = -1;
    for (CObjectiveParam& p : o.params) p.Clear();
    o.next = static_cast<int8_t>(i + 1 < kMissionObjectives ? i + 1 : -1);
  }
  g.head = -1;
  g.freeHead = 0;
  g.count = 0;
  g.reminderText[0] = '\0';
  g.reminderTime = -1;
  g.reminderDue = 0;
  g.cursor = -1;
}

int32_t CMissionObjectiveMgr::Add(const char* textKey, int32_t paramCount) {
  if (svc::Hud().CompletionMessageShowing()) return -1;
  if (g.count >= kMissionObjectives || g.freeHead < 0) return -1;
  const int32_t index = g.freeHead;
  CMissionObjective& o = g.objectives[index];
  CopyKey(o.textKey, textKey);
  o.paramCount = static_cast<uint8_t>(paramCount < 0                  ? 0
                                      : paramCount > kObjectiveParams ? kObjectiveParams
                                                                      : paramCount);
  o.completed = 0;
  o.inUse = 1;
  o.deadlineMs = -1;
  // The free chain must take o.next before the list link overwrites it. From an empty list, two
  // Adds return 0 and 1 and leave the list as 1, 0 with the free chain starting at 2.
  g.freeHead = o.next;
  o.next = g.head;
  g.head = static_cast<int8_t>(index);
  CopyKey(g.reminderText, textKey);
  // Also switches the reminder back on after a negative SetReminderTime switched it off.
  g.reminderTime = 4;
  ++g.count;
  Changed();
  return index;
}

void CMissionObjectiveMgr::SetParamInt(int32_t index, int32_t param, int32_t value) {
  if (CObjectiveParam* p = Param(index, param)) p->SetInt(value), Changed();
}
void CMissionObjectiveMgr::SetParamFloat(int32_t index, int32_t param, float value) {
  if (CObjectiveParam* p = Param(index, param)) p->SetFloat(value), Changed();
}
void CMissionObjectiveMgr::SetParamText(int32_t index, int32_t param, const char* key) {
  if (CObjectiveParam* p = Param(index, param)) p->SetText(key), Changed();
}

void CMissionObjectiveMgr::SetCompleted(int32_t index, bool value) {
  if (index < 0 || index >= kMissionObjectives) return;
  g.objectives[index].completed = value ? 1 : 0;
  Changed();
}

void CMissionObjectiveMgr::Remove(int32_t index) {
  if (index < 0 || index >= kMissionObjectives) return;
  CMissionObjective& o = g.objectives[index];
  // Removing an entry that is not listed would corrupt the free list.
  if (!IsListed(index)) {
    plat::Log("CMissionObjectiveMgr::Remove: objective %d is not listed; ignored", index);
    return;
  }
  o.textKey[0] = '\0';
  o.paramCount = 0;
  o.completed = 0;
  o.inUse = 0;
  o.deadlineMs = -1;
  // Links run one way, so an entry behind the front needs a walk to its predecessor. With the list
  // 2, 1, 0, removing 1 makes 2 point at 0.
  if (g.head == index) {
    g.head = o.next;
  } else {
    for (int8_t at = g.head; at >= 0; at = g.objectives[at].next)
      if (g.objectives[at].next == index) {
        g.objectives[at].next = o.next;
        break;
      }
  }
  // The entry becomes the front of the free chain, so the next successful Add returns this same
  // index; an index kept after Remove may then name a different objective.
  o.next = g.freeHead;
  g.freeHead = static_cast<int8_t>(index);
  --g.count;
  Changed();
}

void CMissionObjectiveMgr::SetReminderTime(int32_t seconds) {
  if (seconds < 0) {
    g.reminderTime = -1;
    return;
  }
  g.reminderDue = CFrameTimer::m_gameTimeMs + static_cast<uint32_t>(seconds) * 1000u;
}

CMissionObjective* CMissionObjectiveMgr::GetObjective(int32_t index) {
  return index >= 0 && index < kMissionObjectives ? &g.objectives[index] : nullptr;
}

CMissionObjective* CMissionObjectiveMgr::Current() {
  return g.head >= 0 ? &g.objectives[g.head] : nullptr;
}

bool CMissionObjectiveMgr::IsListed(int32_t index) {
  if (g.head < 0 || index < 0 || index >= kMissionObjectives) return false;
  int steps = 0;
  // The step bound ends the walk even if the links formed a loop.
  for (int8_t at = g.head; at >= 0 && steps <= kMissionObjectives;
       at = g.objectives[at].next, ++steps)
    if (at == index) return true;
  return false;
}

void CMissionObjectiveMgr::BeginIteration() { g.cursor = g.head; }
CMissionObjective* CMissionObjectiveMgr::NextOpen(int32_t* index) { return NextOf(false, index); }
CMissionObjective* CMissionObjectiveMgr::NextCompleted(int32_t* index) {
  return NextOf(true, index);
}

void CMissionObjectiveMgr::ReminderStep() {
  // A display time of 0 or less keeps the reminder silent, however long ago it fell due.
  if (g.reminderTime <= 0 || CFrameTimer::m_gameTimeMs < g.reminderDue) return;
  svc::Hud().RepushTextParams();
  svc::Hud().PrintBigScriptText(g.reminderText, static_cast<float>(g.reminderTime));
  g.reminderDue = CFrameTimer::m_gameTimeMs + kObjectiveReminderIntervalMs;
}

int32_t CMissionObjectiveMgr::Count() { return g.count; }
int32_t CMissionObjectiveMgr::Head() { return g.head; }
int32_t CMissionObjectiveMgr::ReminderTime() { return g.reminderTime; }
uint32_t CMissionObjectiveMgr::ReminderDue() { return g.reminderDue; }
const char* CMissionObjectiveMgr::ReminderText() { return g.reminderText; }
