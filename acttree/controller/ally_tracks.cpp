/*
 * Passes recruiting, dismissing and follow-state requests from tree tracks to the AI service. A
 * track keeps the context given to Start and takes the ped from it; without a ped it makes no
 * service call but returns the same result. The Update bodies here act and return false on their
 * first run, while each Start returns true. The two recruiting tracks share one service call and
 * differ in which ped comes first.
 */
#include "acttree/controller/ally_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

namespace {
CPed* PedOf(ActionContext* c) { return c ? c->Ped : nullptr; }
// The ped's target when it is a ped.
CPed* TargetPed(CPed* ped) { return ped ? svc::Peds().CurrentTargetPed(ped) : nullptr; }
int32_t Value(const Track& t) {
  return t.Image().Get<int32_t>(offsetof(AllyValueTrackImage, value));
}
}  // namespace

bool RecruitAllyTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool RecruitAllyTrack::Update(float) {
  if (CPed* ped = PedOf(m_context)) svc::AI().RecruitAlly(ped, TargetPed(ped), false);
  return false;
}

bool DismissAllyTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
bool DismissAllyTrack::Update(float) {
  if (CPed* ped = PedOf(m_context)) svc::AI().DismissAllAllies(ped);
  return false;
}

RecruitAllySelfTrack::RecruitAllySelfTrack() : ContextTrack(sizeof(RecruitAllySelfTrackImage)) {
  Image().Set<uint8_t>(offsetof(RecruitAllySelfTrackImage, force), 1);
}
bool RecruitAllySelfTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  // The target goes first and this ped second, the reverse of RecruitAllyTrack. Without a target
  // ped nothing is requested.
  if (CPed* target = TargetPed(ped))
    svc::AI().RecruitAlly(target, ped,
                          Image().Get<uint8_t>(offsetof(RecruitAllySelfTrackImage, force)) != 0);
  return true;
}

DismissAllySelfTrack::DismissAllySelfTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}
bool DismissAllySelfTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().LeaveLeader(ped);
  return true;
}
bool DismissAllySelfTrack::Update(float) {
  // Repeats the request Start made, then reports false, so the track does not wait for an outcome.
  if (CPed* ped = PedOf(m_context)) svc::AI().LeaveLeader(ped);
  return false;
}

SetAllyStateTrack::SetAllyStateTrack() : ContextTrack(sizeof(AllyValueTrackImage)) {
  Image().Set<int32_t>(offsetof(AllyValueTrackImage, value), 1);
}
bool SetAllyStateTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().SetAllyState(ped, Value(*this));
  return true;
}

bool SetAllyMoraleTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::AI().SetAllyMorale(ped, Value(*this));
  return true;
}
