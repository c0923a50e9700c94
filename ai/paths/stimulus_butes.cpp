/*
 * Fills the caller's type table by walking the groups under "Stimuli" and copying each set's
 * fields into the entry its type number selects. The present flags tell a loaded type from one
 * that merely holds zeros.
 */
#include "ai/paths/stimulus_butes.h"

#include "acttree/core/registry.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "ai/paths/stimulus_manager.h"

namespace {

// The set's fields: the type, then the entry's values in its order.
constexpr uint32_t kType = 24, kPriority = 28, kDuration = 32, kRange = 36, kSightRange = 40,
                   kAuthorityRange = 44, kFromSource = 52, kMoving = 53, kTargetFirst = 54;

}  // namespace

// Both arrays must hold kStimulusTypeCount elements. The whole table is cleared first, so after a
// reload a type whose set has gone is absent, and entries made by SetTypeEntry are lost too.
void LoadStimulusButes(StimulusTypeEntry* entries, uint8_t* present) {
  if (!entries || !present) return;
  for (int32_t i = 0; i < kStimulusTypeCount; ++i) {
    entries[i] = StimulusTypeEntry{};
    present[i] = 0;
  }
  const HashIDPath path{ComputeNameHash("Stimuli")};
  const int32_t groups = CountButesGroups(path);
  for (int32_t g = 0; g < groups; ++g) {
    const Butes* b = FindButesInGroup(path, static_cast<uint32_t>(g), gTypeKey_StimulusButes);
    if (!b) continue;
    const auto* s = static_cast<const LaidOutButes*>(b);
    const int32_t type = s->I32(kType);
    // 87 marks a set that is not entered; anything else outside the table is refused too.
    if (type < 0 || type >= kStimulusTypeCount) continue;
    StimulusTypeEntry& e = entries[type];
    e.priority = s->I32(kPriority);
    e.duration = s->F32(kDuration);
    e.defaultRange = s->F32(kRange);
    e.sightRange = s->F32(kSightRange);
    e.defaultAuthorityRange = s->F32(kAuthorityRange);
    e.positionFromSource = s->Flag(kFromSource);
    e.moving = s->Flag(kMoving);
    e.targetFirst = s->Flag(kTargetFirst);
    present[type] = 1;
  }
}
