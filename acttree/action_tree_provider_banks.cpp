/*
 * Lets go of the props and peds that play a tree about to be unloaded, and gives social overrides
 * their default trees back. Both reset methods scan the prop-anim pool, stop the props playing a
 * given bank, then pass the bank to the ped service. ReloadSocialOverride comes after such a
 * reset, because it replaces the tree its reference holds.
 */
#include "acttree/action_tree_provider.h"

#include <iterator>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "platform/log.h"
#include "services/ped_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"

namespace {
// A null bank matches no prop, so empty entries in a caller's list are harmless.
bool PlaysBank(CPropAnim* prop, const ActionNode* bank) {
  return bank && prop->controller && prop->controller->IsPlayingNode(bank, true, true);
}
}  // namespace

// Props first, then peds: neither may keep playing a node that is about to be deleted.
void ActionTreeProvider::ResetUsersOfBank(void* bank) {
  const ActionNode* node = static_cast<const ActionNode*>(bank);
  if (!node) return;
  // Without a prop pool the peds are still reset.
  if (CPool* pool = CPools::GetPropAnimPool()) {
    for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
      CPropAnim* prop = static_cast<CPropAnim*>(pool->GetAt(i));
      if (!prop || !PlaysBank(prop, node)) continue;
      // The context is shared and may still describe another prop, so it is pointed at this one
      // before its controller stops.
      BindPropContext(prop);
      prop->controller->Stop();
      prop->ResetActionState();
      // Once more, hiding container or not.
      prop->ReleaseAnimGroupUse();
    }
  }
  svc::Peds().ResetPedsUsingBank(bank);
}

void ActionTreeProvider::ResetUsersOfScriptTrees(void* const* banks, int32_t bankCount,
                                                 const int32_t* trees, int32_t treeCount) {
  // A null array counts as an empty one whatever its count says, so the loops below never index
  // it.
  if (!banks) bankCount = 0;
  if (!trees) treeCount = 0;
  if (CPool* pool = CPools::GetPropAnimPool()) {
    for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
      CPropAnim* prop = static_cast<CPropAnim*>(pool->GetAt(i));
      if (!prop || !prop->controller) continue;
      for (int32_t b = 0; b < bankCount; ++b) {
        if (!PlaysBank(prop, static_cast<const ActionNode*>(banks[b]))) continue;
        BindPropContext(prop);
        prop->controller->Stop();
        prop->ResetActionState();
        prop->DropTreeReference();
      }
      // A tree the model names is the prop's for good; one a script gave it goes with the script.
      for (int32_t t = 0; t < treeCount; ++t) {
        // The index is tested on each pass because a match sets it to -1: with tree 5 listed
        // twice, the second entry finds nothing left to do.
        if (prop->treeIndex < 0 || trees[t] != prop->treeIndex || ModelTreeFileName(prop)) continue;
        prop->ResetActionState();
        prop->treeIndex = -1;
      }
    }
  }
  // Peds are reset once per bank, outside the prop loop, so this also happens when there is no
  // prop pool.
  for (int32_t b = 0; b < bankCount; ++b)
    if (banks[b]) svc::Peds().ResetPedsUsingBank(banks[b]);
}

namespace {
// The default social trees, by override number.
constexpr const char* kPedSocialTrees[] = {
    "SocialAngryShove.act",   "SocialBringItOn.act",  "SocialShakeHead.act",
    "SocialDismissShrug.act", "SocialFollow.act",     "SocialGive.act",
    "SocialHumiliateA.act",   "SocialInsult1.act",    "SocialInsultBird.act",
    "SocialLaugh.act",        "SocialReactCower.act", "SocialReactDontHurt.act",
    "SocialReactAngry.act",   "SocialStopHand.act",   "SocialWave.act",
    "SocialPraise.act",       "SocialChitChat.act",   "SocialExtort.act",
    "SocialGreeting.act",     "SocialFlee.act",       "SocialTattle.act",
    "SocialLostTemper.act",   "SocialApology.act",    "SocialAcceptApology.act",
    "SocialWantGift.act"};
// A file's place is its override number, 0 to 12 here and 0 to 24 for peds. Inserting one in the
// middle would shift the numbers after it.
constexpr const char* kPlayerSocialTrees[] = {
    "PlayerApologize.act", "PlayerSmoothTalk.act", "PlayerFlirt.act",   "PlayerKiss.act",
    "PlayerFollow.act",    "PlayerTaunt.act",      "PlayerShove.act",   "PlayerHumiliate.act",
    "PlayerStop.act",      "PlayerGift.act",       "PlayerDismiss.act", "PlayerJoin.act",
    "PlayerGreet.act"};
}  // namespace

// The caller has let the override's users go: rebinding an inline reference destroys its tree.
void ActionTreeProvider::ReloadSocialOverride(bool player, int32_t number, void* bank) {
  auto* node = static_cast<ActionNode*>(bank);
  // Only a file reference can be pointed at another file, so other nodes are left as they are and
  // the cast below is valid.
  if (!node || !node->IsA(ActionNodeFileReference::GetTypeId())) return;
  const int32_t count = player ? static_cast<int32_t>(std::size(kPlayerSocialTrees))
                               : static_cast<int32_t>(std::size(kPedSocialTrees));
  // Checked before anything is unbound, so a number without a default leaves the present tree in
  // place.
  if (number < 0 || number >= count) {
    plat::Log("ReloadSocialOverride: no default %s social tree %d", player ? "player" : "ped",
              number);
    return;
  }
  auto* reference = static_cast<ActionNodeFileReference*>(node);
  // The order matters: the old tree is let go first, and the new name must be set before Rebind,
  // which would otherwise bind the old file again.
  reference->Unbind();
  reference->SetFileName(player ? kPlayerSocialTrees[number] : kPedSocialTrees[number]);
  reference->Rebind();
}
