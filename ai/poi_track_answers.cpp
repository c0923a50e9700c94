// The AI's answers to the point-of-interest tracks: the ped's POI as they
// read it, dynamic POIs made and joined, the group's member update with the
// ped's in-place flag, and the conversation a hang-out group keeps.
#include "ai/ai_provider.h"
#include "ai/population/ped_group.h"
#include "ai/social/ped_emotions.h"
#include "app/core/pool.h"
#include "gameplay/poi_manager.h"
#include "peds/ped.h"
#include "world/entities/points_of_interest.h"

namespace {

constexpr int32_t kSpectatorType = 1;
constexpr int32_t kHangOutType = 2;

// Null when the ped has no POI, the POI has no group, or the pool no longer contains that group.
// The group functions below go through this check, so they can use the result without testing the
// pool again.
CPOIGroup* LivePOIGroupOf(CPed* ped) {
  const CPOI* poi = GetPedPOI(ped);
  CPool* pool = POIGroupPool();
  if (!poi || !poi->group || !pool || !pool->Contains(poi->group)) return nullptr;
  return poi->group;
}

}  // namespace

// With a null out this only tells whether the ped has a POI. hasGroup counts a group only while it
// is still in the pool.
bool AIProvider::PedPOI(CPed* ped, PedPOIFacts* out) {
  const CPOI* poi = GetPedPOI(ped);
  if (!poi) return false;
  if (out) {
    out->type = poi->type;
    const CVector& at = poi->GetPosition();
    out->position[0] = at.x;
    out->position[1] = at.y;
    out->position[2] = at.z;
    out->heading = poi->GetHeading();
    out->hasGroup = LivePOIGroupOf(ped) != nullptr;
  }
  return true;
}

// True only when the POI was made and also took the ped.
bool AIProvider::CreateDynamicPOIFor(CPed* ped, float life, const CVector& at, float heading) {
  if (!ped) return false;
  CDynamicPOI* poi = CPOIManager::CreateDynamicPOI(life, at, heading);
  return poi && poi->AddPed(ped, true);
}

// The POI is looked up through the other ped's group membership, not through that ped's own POI
// link.
bool AIProvider::JoinDynamicPOIOf(CPed* ped, CPed* other) {
  if (!ped || !other) return false;
  CDynamicPOI* poi = CPOIManager::FindDynamicPOIWithGroupMember(other);
  return poi && poi->AddPed(ped, true);
}

bool AIProvider::UpdatePOIGroupMember(CPed* ped) {
  CPOIGroup* group = LivePOIGroupOf(ped);
  if (!group || !group->IsMember(ped)) return false;
  group->UpdateMember(ped);
  // The spectator's flag for a watching POI, the group link for the others.
  const int32_t type = GetPedPOI(ped) ? GetPedPOI(ped)->type : -1;
  const int32_t flag = type == kSpectatorType ? kPedFlagSpectatorInPlace : kPedFlagPoiGroupLink;
  // Only types 1 and 2 get a flag written. The type is read after the member update, so a ped left
  // without a POI has type -1 and both flags stay as they were.
  if (type == kSpectatorType || type == kHangOutType)
    ped->SetPedFlag(flag, group->IsInPlace(ped) ? 1 : 0);
  return true;
}

// Goes by the ped's own group, not the POI's. Negative indices are stopped here; the upper end is
// left to GetMember.
CPed* AIProvider::GroupMemberAt(CPed* ped, int32_t index) {
  const CPedGroup* group = FindPedGroupOf(ped);
  return group && index >= 0 ? group->GetMember(index) : nullptr;
}

// The talk state sits on the group, so what one member writes through SetPOIGroupTalk is what the
// others read here. The speaker comes back null once its reference no longer leads to a ped.
bool AIProvider::POIGroupTalk(CPed* ped, POIGroupTalkFacts* out) {
  const CPOIGroup* group = LivePOIGroupOf(ped);
  if (!group) return false;
  if (out) {
    out->active = group->talkActive;
    out->event = group->talkEvent;
    out->model = group->talkModel;
    out->lineMs = group->talkLineMs;
    CEntity* speaker = group->talkSpeaker.Get();
    out->speaker = speaker && speaker->IsPed() ? static_cast<CPed*>(speaker) : nullptr;
  }
  return true;
}

// Replaces the whole talk state; a null speaker clears the reference.
void AIProvider::SetPOIGroupTalk(CPed* ped, const POIGroupTalkFacts& talk) {
  CPOIGroup* group = LivePOIGroupOf(ped);
  if (!group) return;
  group->talkActive = talk.active;
  group->talkEvent = talk.event;
  group->talkModel = talk.model;
  group->talkLineMs = talk.lineMs;
  group->talkSpeaker.Set(talk.speaker ? talk.speaker->AsEntity() : nullptr);
}

void AIProvider::MarkPOIGroupBreakingUp(CPed* ped) {
  if (CPOIGroup* group = LivePOIGroupOf(ped)) group->breakingUp = 1;
}

// A ped without an emotion record is passed over.
void AIProvider::StampSocialTime(CPed* ped, uint32_t ms) {
  if (social::CPedEmotions* e = social::FindPedEmotions(ped)) e->turnTime = ms;
}
