/*
 * Picks a random reward for the player, streams its model and hands it over, all through the
 * pending fields of the player slot's record. ChoosePlayerReward fills those fields,
 * StreamPlayerReward requests the model, and GivePlayerReward should follow once it has loaded,
 * since otherwise it first looks for a substitute among the items already held. `pendingReward`
 * holds a model index for items and weapons but a name hash for clothing, so
 * pendingRewardIsClothing must be checked before it is used. Giving does not clear the fields; the
 * next choice does.
 */
#include "peds/player_rewards.h"

#include "app/core/name_hash.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "peds/clothing_inventory.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/crand.h"
#include "services/action_tree_service.h"
#include "services/hud_service.h"
#include "services/pickup_facts.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "world/models/model_indices.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

constexpr int32_t kNoReward = -1;
constexpr int32_t kDefaultNotice = 15;
constexpr int32_t kOutfitSlot = 6;
constexpr int32_t kGivenItemKind = 3;
constexpr int32_t kSlingshotRounds = 12;
constexpr int32_t kStatFirstSpecial = 36;
constexpr int32_t kStatSecondSpecial = 38;
constexpr int32_t kStatClothingRewards = 66;
constexpr int32_t kStatRewards = 208;

// index = draw × k / 32767, so k itself comes only at the top draw.
int32_t Pick(int32_t k) { return plat::CRand() * k / plat::kCRandMax; }

bool Passed(const char* mission) {
  if (!mission) return true;
  StoryService& story = svc::Story();
  return story.MissionPassed(story.FindMission(ComputeNameHash(mission)));
}

// A slot below 6 means a single piece and slot 6 a whole outfit. A null mission means the entry
// has no condition.
struct ClothingReward {
  const char* name;
  int32_t slot;
  const char* mission;
};

const ClothingReward kCostumes[] = {
    {"SP_Zorromask", 0, "1_11x1"}, {"SP_Werewolf", 0, "1_11x1"}, {"Ninja_RED", 6, "1_11x1"}};

const ClothingReward kPieces[] = {
    {"S_SSleeves5", 1, nullptr}, {"S_SSleeves2", 1, nullptr}, {"S_Pants3", 4, nullptr},
    {"S_Jacket3", 1, nullptr},   {"S_LSleeves2", 1, nullptr}, {"R_Pants2", 4, "1_B"},
    {"R_Boots3", 5, "1_B"},      {"R_Sweater4", 1, "1_B"},    {"B_Jersey10", 1, "1_B"},
    {"B_Pants3", 4, "1_B"},      {"B_Boots2", 5, "1_B"},      {"B_Sneakers1", 5, "1_B"},
    {"B_Sneakers12", 5, "1_B"},  {"P_Sweater6", 1, "1_B"},    {"P_Pants5", 4, "1_B"},
    {"P_Boots3", 5, "1_B"},      {"P_Sneakers6", 5, "1_B"},   {"P_Shorts2", 4, "1_B"}};

// The model-index entries behind the special, item and weapon rewards.
const int32_t* const kSpecials[] = {&MI_RubBand, &MI_GeekCard};
// The tables keep the addresses of the model indices, so the values are read when a reward is
// picked, not when the table is built.
const int32_t* const kItems[] = {&MI_ChocBox, &MI_FlowerGift, &MI_BigSoda,  &MI_PCHealth,
                                 &MI_Banana,  &MI_apple,      &MI_bagmrbls, &MI_teddybear,
                                 &MI_W_Candy, &MI_Radio,      &MI_Wfrisbee};
struct ModelReward {
  const int32_t* model;
  const char* mission;
};
const ModelReward kMissionItems[] = {{&MI_W_TPRoll, "1_11x1"},
                                     {&MI_poobag, "1_11x1"},
                                     {&MI_stinkbomb, "C_Chem_1"},
                                     {&MI_W_Itch, "C_Chem_2"},
                                     {&MI_WBalloon, "C_Chem_3"}};
const ModelReward kWeapons[] = {
    {&MI_slingshot, "1_02"}, {&MI_spudg, "3_R09_N"}, {&MI_brocketlauncher, "4_03"}};

void ClearPending(CPlayerSlot::Record& r) {
  r.pendingReward = kNoReward;
  r.pendingRewardNotice = kDefaultNotice;
  r.pendingRewardSlot = kOutfitSlot;
  r.pendingRewardIsClothing = 0;
  r.pendingRewardIsOutfit = 0;
  r.pendingRewardWithAmmo = 0;
  // The default lets a clothing reward count in statistic 66; TryClothing sets it to 0 for its own
  // picks.
  r.pendingRewardCountsStat = 1;
}

bool OwnsClothingReward(const ClothingReward& c) {
  CClothingInventory& wardrobe = CClothingInventory::Get();
  const HashID key = ComputeNameHash(c.name);
  if (c.slot >= kOutfitSlot) {
    const CClothingOutfit* outfit = wardrobe.FindOutfit(key);
    // An outfit counts as owned by its flag or by having all its pieces. A name the wardrobe does
    // not know counts as not owned.
    return outfit && ((outfit->flags & kOutfitOwned) || wardrobe.OwnsWholeOutfit(*outfit));
  }
  COwnedClothing piece;
  piece.Init(key, static_cast<uint8_t>(c.slot));
  return wardrobe.OwnsPiece(piece);
}

// Up to `tries` draws from the table; true once an entry the player lacks is
// pending.
bool TryClothing(CPlayerSlot::Record& r, const ClothingReward* table, int32_t count,
                 int32_t tries) {
  for (int32_t t = 0; t < tries; ++t) {
    const ClothingReward& c = table[Pick(count - 1)];
    // Only a draw whose mission is not passed is tried again; the first draw that gets through
    // decides the result.
    if (!Passed(c.mission)) continue;
    r.pendingReward = static_cast<int32_t>(ComputeNameHash(c.name));
    r.pendingRewardSlot = c.slot;
    r.pendingRewardNotice = kDefaultNotice;
    r.pendingRewardIsClothing = 1;
    r.pendingRewardIsOutfit = c.slot >= kOutfitSlot ? 1 : 0;
    if (!OwnsClothingReward(c)) {
      r.pendingRewardCountsStat = 0;
      return true;
    }
    // The fields were filled before the ownership test, so they are reset here; otherwise the
    // owned piece would stay pending while the caller moves on to another table.
    ClearPending(r);
    return false;
  }
  return false;
}

bool TryItems(CPlayerSlot::Record& r) {
  for (int32_t attempt = 0; attempt < 10; ++attempt) {
    // Draws 0 to 16383 give 0, 16384 to 32766 give 1, and 32767 alone gives 2, which leads to the
    // weapons.
    const int32_t f = Pick(2);
    if (f == 0) {
      r.pendingReward = *kItems[Pick(10)];
      return true;
    }
    if (f == 1) {
      const ModelReward& m = kMissionItems[Pick(4)];
      if (!Passed(m.mission)) continue;
      r.pendingReward = *m.model;
      return true;
    }
    const ModelReward& w = kWeapons[Pick(2)];
    if (!Passed(w.mission)) continue;
    r.pendingReward = *w.model;
    // Sends GivePlayerReward down the branch that adds rounds and leaves the held weapon and the
    // HUD selection alone.
    r.pendingRewardWithAmmo = 1;
    return true;
  }
  // After ten draws with missions not passed nothing is pending, and GivePlayerReward falls back
  // on the held items.
  return false;
}

bool InWeaponRange(int32_t model) {
  // The starting values form an empty range, so no model fits unless the service fills them in.
  int32_t first = 0, last = -1;
  return svc::Weapons().WeaponModelRange(&first, &last) && model >= first && model <= last;
}

uint8_t LoadState(int32_t model) {
  const CStreamingInfo* info = model >= 0 ? CStreaming::GetInfo(model) : nullptr;
  return info ? info->loadState : static_cast<uint8_t>(STREAMSTATE_NOTLOADED);
}

}  // namespace

void ChoosePlayerReward() {
  CPlayerSlot::Record& r = CPlayerSlot::Get();
  ClearPending(r);
  // 80 and up gives a special; below 30 tries costumes, pieces, then items; 50 to 79 tries pieces,
  // then items; 30 to 49 goes straight to items. A value of 40, for instance, skips both clothing
  // tables.
  const int32_t a = Pick(99);
  if (a >= 80) {
    r.pendingReward = *kSpecials[Pick(1)];
    return;
  }
  // Costumes fall through to clothing pieces, and pieces to the other items.
  if (a < 30 && TryClothing(r, kCostumes, 3, 3)) return;
  if ((a < 30 || a >= 50) && TryClothing(r, kPieces, 18, 18)) return;
  TryItems(r);
}

void StreamPlayerReward() {
  const CPlayerSlot::Record& r = CPlayerSlot::Get();
  // A clothing reward holds a name hash, which must not be taken for a model index.
  if (r.pendingRewardIsClothing || r.pendingReward < 0) return;
  const uint8_t state = LoadState(r.pendingReward);
  if (state != STREAMSTATE_LOADED && state != STREAMSTATE_REQUESTED)
    CStreaming::RequestModel(r.pendingReward, 0);
}

void GivePlayerReward() {
  CPlayerSlot::Record& r = CPlayerSlot::Get();
  const bool unloadedItem = !r.pendingRewardIsClothing && r.pendingReward >= 0 &&
                            LoadState(r.pendingReward) != STREAMSTATE_LOADED;
  if (r.pendingReward == kNoReward || unloadedItem) {
    // The scan runs upward from a random slot to 78 without wrapping, so held items below the
    // start are not considered. The first held item of type 3 replaces the pick, and the player
    // gets one more of it. When none is found, an unloaded pick stays pending and is still given
    // below.
    for (int32_t slot = Pick(79); slot < 79; ++slot) {
      if (!CPlayerItems::HasItem(slot)) continue;
      const int32_t model = CPlayerItems::FirstItemModel() + slot;
      PickupModelFacts facts;
      if (!svc::ActionTrees().PickupModel(model, &facts) || facts.itemType != kGivenItemKind)
        continue;
      r.pendingReward = model;
      // The flags of the replaced pick must go, or the item would be handled as clothing or as a
      // weapon with rounds.
      r.pendingRewardIsClothing = 0;
      r.pendingRewardIsOutfit = 0;
      r.pendingRewardWithAmmo = 0;
      break;
    }
  }
  if (r.pendingReward == kNoReward) return;
  CPed* player = FindPlayerPed();
  if (r.pendingRewardIsClothing) {
    CClothingInventory& wardrobe = CClothingInventory::Get();
    const auto key = static_cast<HashID>(r.pendingReward);
    if (r.pendingRewardIsOutfit) {
      CClothingOutfit* outfit = wardrobe.FindOutfit(key);
      // The early returns here and for a non-item model skip statistic 208, so a reward that
      // cannot be given is not counted.
      if (!outfit) return;
      outfit->flags |= kOutfitOwned;
      wardrobe.GiveOutfitPieces(*outfit, true);
    } else {
      COwnedClothing piece;
      piece.Init(key, static_cast<uint8_t>(r.pendingRewardSlot));
      // A piece that came to be owned after the choice only brings up the notice, yet still counts
      // as a reward.
      if (wardrobe.OwnsPiece(piece))
        svc::Hud().ShowClothingNotice(r.pendingRewardNotice, key);
      else
        wardrobe.GivePiece(piece, true);
    }
    if (r.pendingRewardCountsStat) CStats::IncrementStat(kStatClothingRewards, 1);
  } else if (!InWeaponRange(r.pendingReward)) {
    if (!CPlayerItems::IsItemModel(r.pendingReward)) return;
    if (r.pendingReward == *kSpecials[0]) CStats::IncrementStat(kStatFirstSpecial, 1);
    if (r.pendingReward == *kSpecials[1]) CStats::IncrementStat(kStatSecondSpecial, 1);
    CPlayerItems::AddItem(r.pendingReward, 1, true, false);
  } else if (r.pendingRewardWithAmmo) {
    // The slingshot comes with 12 rounds, the other weapons with 1.
    const int32_t rounds = r.pendingReward == MI_slingshot ? kSlingshotRounds : 1;
    svc::Weapons().AddWeapon(player, r.pendingReward, rounds);
  } else {
    svc::Weapons().AddWeapon(player, r.pendingReward, 1);
    // A weapon without the ammo flag is also requested for the player's hands and selected on the
    // HUD.
    if (player) player->actionTree.weaponRequest = r.pendingReward;
    svc::Hud().SelectHudWeapon(r.pendingReward);
  }
  CStats::IncrementStat(kStatRewards, 1);
}
