/*
 * Passes the player's reward along in steps: one track has the ped service choose it and stream it
 * on updates, the other has the service hand it over. The armour track works on health itself,
 * climbing toward a target in its image, which Start may replace with the AI service's figure for
 * the ped.
 */
#include "acttree/controller/reward_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

bool RewardPlayerTrack::Start(ActionContext*) {
  svc::Peds().ChoosePlayerReward();
  return true;
}

bool RewardPlayerTrack::Update(float) {
  svc::Peds().StreamPlayerReward();
  return true;
}

bool GivePlayerRewardTrack::Start(ActionContext*) {
  svc::Peds().GivePlayerReward();
  return true;
}

GiveArmorBonusTrack::GiveArmorBonusTrack() : Track(sizeof(GiveArmorBonusTrackImage)) {
  Image().Set<float>(offsetof(GiveArmorBonusTrackImage, targetHealth), 100.0f);
}

bool GiveArmorBonusTrack::Start(ActionContext* context) {
  m_context = context;
  float target = 0.0f;
  if (context && context->Ped && svc::AI().ArmorBonusHealth(context->Ped, &target))
    Image().Set<float>(offsetof(GiveArmorBonusTrackImage, targetHealth), target);
  return true;
}

bool GiveArmorBonusTrack::Update(float) {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  float health = 0.0f, most = 0.0f;
  if (!ped || !svc::Peds().PedHealth(ped, &health, &most)) return true;
  const float target = Image().Get<float>(offsetof(GiveArmorBonusTrackImage, targetHealth));
  if (health >= target) return true;
  // With a target of 100, health 95 goes to 99; the next step would make 103, so 100 is set
  // instead and the update returns false.
  health += 4.0f;
  if (health > target) {
    svc::Peds().ChangeHealth(ped, kHealthSet, target);
    return false;
  }
  svc::Peds().ChangeHealth(ped, kHealthSet, health);
  return true;
}

bool GiveArmorBonusTrack::End() {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  float health = 0.0f, most = 0.0f;
  const float target = Image().Get<float>(offsetof(GiveArmorBonusTrackImage, targetHealth));
  // Finishes a climb cut short, and leaves health at or above the target alone so that the bonus
  // cannot lower it.
  if (ped && svc::Peds().PedHealth(ped, &health, &most) && health < target)
    svc::Peds().ChangeHealth(ped, kHealthSet, target);
  return true;
}
