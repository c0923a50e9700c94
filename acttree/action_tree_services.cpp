/*
 * Builds the attribute sets and serves them to the world's model records. LoadGlobalButes builds
 * the tree, then copies the area transition values out of it. FindButesForModels looks up a set
 * and returns object sets directly, while prop, prop-state and pickup-list sets are converted once
 * into records and cached. The cache follows the tree's generation, so rebuilding the tree
 * discards the records.
 */
#include "acttree/action_tree_services.h"

#include <memory>
#include <unordered_map>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "world/entities/entity.h"
#include "world/models/panim_model_info.h"
#include "world/region/area_transitions.h"
#include "platform/log.h"

ConditionList g_GlobalConditionList;

void ClearConditionList(ConditionList* list) {
  if (list) list->Clear();
}

void LoadGlobalButes() {
  // Has to come first, since the default set read below is looked up in what this builds. Without
  // that set the transition values stay as they were.
  BuildGlobalButes();
  // The area transitions read their fade times from the default set.
  if (auto* area = static_cast<LaidOutButes*>(GetDefaultButes(ButesType::AreaTransitionButes))) {
    g_AreaTransitionButes.fadeOutTime = area->F32(24);
    g_AreaTransitionButes.fadeInTime = area->F32(28);
    g_AreaTransitionButes.third = area->F32(32);
    g_AreaTransitionButes.inputThreshold = area->F32(36);
  }
}

void BindGlobalActionBanks() {}

ObjectButes* GetDefaultObjectButes() {
  return static_cast<ObjectButes*>(GetDefaultButes(ButesType::ObjectButes));
}

void ResetButesState() { ResetButesTree(); }

namespace {
// The world holds object-type sets by pointer; the prop models read the
// prop, prop-state and pickup-list sets as records of their own, made here
// once per set: a set's image is laid out for the tree data, not as those
// records are.
struct WorldRecords {
  uint32_t generation = 0;
  std::unordered_map<const Butes*, std::unique_ptr<::PropButes>> props;
  std::unordered_map<const Butes*, std::unique_ptr<::PropExtraButes>> propStates;
  std::unordered_map<const Butes*, std::unique_ptr<::PickupListButes>> pickupLists;
};
WorldRecords& Records() {
  static WorldRecords r;
  // The maps are keyed by set address, which says nothing once the tree has changed. A new
  // generation therefore empties all three, and record pointers handed out earlier become invalid.
  if (r.generation != ButesTreeGeneration()) {
    r.props.clear();
    r.propStates.clear();
    r.pickupLists.clear();
    r.generation = ButesTreeGeneration();
  }
  return r;
}

template <class Record, class Fill>
Record* RecordOf(std::unordered_map<const Butes*, std::unique_ptr<Record>>& records,
                 const LaidOutButes* set, Fill fill) {
  // Indexing adds an empty entry for a new set, which is filled once below. The record lives
  // behind a unique_ptr, so its address holds while the map grows.
  std::unique_ptr<Record>& r = records[set];
  if (!r) {
    r = std::make_unique<Record>();
    fill(*r);
  }
  return r.get();
}

}  // namespace

void* FindButesForModels(const HashID* path, int32_t count, HashID type) {
  if (count < 0) return nullptr;
  const bool object = type == gTypeKey_ObjectButes;
  // A type with no record form gets null before any search is made.
  if (!object && type != gTypeKey_PropButes && type != gTypeKey_PropExtraButes &&
      type != gTypeKey_PickupListButes)
    return nullptr;
  Butes* found = FindButes(HashIDPath(count, path), type);
  if (!found || object) return found;
  const auto* set = static_cast<const LaidOutButes*>(found);
  if (type == gTypeKey_PropButes)
    return RecordOf(Records().props, set, [&](::PropButes& r) {
      r.hitPoints = set->I32(24);
      r.propType = set->I32(28);
      for (uint32_t e = 0; e < 3; ++e) {
        // Each effect takes 12 bytes: the keys start at 48, 60 and 72, and the last trigger at 80
        // ends where the pickup list name begins, at 84.
        r.effects[e].effectKey = set->Hash(48 + 12 * e);
        r.effects[e].socketKey = set->Hash(52 + 12 * e);
        // Keeps the low byte only, so a stored 0x102 would read as 2.
        r.effects[e].trigger = static_cast<uint8_t>(set->I32(56 + 12 * e) & 0xFF);
      }
      r.pickupList = set->Name(84);
      r.pickupSocketKey = set->Hash(88);
      r.secondActionNode = set->Name(104);
      r.actionTreeFile = set->Name(108);
      r.actionNode = set->Name(112);
      r.classKey = set->Hash(128);
    });
  if (type == gTypeKey_PropExtraButes)
    return RecordOf(Records().propStates, set, [&](::PropExtraButes& r) {
      // Ten numbers in a row, at offsets 24 to 60.
      for (uint32_t s = 0; s < 10; ++s) r.hitPoints[s] = set->I32(24 + 4 * s);
    });
  return RecordOf(Records().pickupLists, set, [&](::PickupListButes& r) {
    for (uint32_t k = 0; k < 7; ++k) {
      // Entries are 8 bytes, a name and then its probability: the first pair is at 24 and 28, the
      // seventh at 72 and 76.
      r.entries[k].model = set->Name(24 + 8 * k);
      r.entries[k].probability = set->F32(28 + 8 * k);
    }
  });
}
