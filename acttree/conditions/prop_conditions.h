#pragma once
// Conditions on animated props (health, flags, model, node, users), on the
// prop a ped targets and on finding one for it: props, pickups, projectiles
// and sockets on models.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionPropHealth, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionPropIsPlaying, ConditionIsPlayingImage)
ACT_KIND_CONDITION(ConditionPropFlags, ConditionIntImage)
ACT_KIND_CONDITION(ConditionPropTagPercentage, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionPropModelLoaded, ConditionKeyByteImage)
ACT_KIND_CONDITION(ConditionTargetInteractiveProp, ConditionInteractivePropImage)
ACT_KIND_CONDITION(ConditionPropDisplayUseText, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionPropPedIsUsingMe, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionPropUniqueID, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionPedNearPropSocket, ConditionPropSocketImage)
ACT_KIND_CONDITION(ConditionPropModelID, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionPropSpecialState, ConditionIntImage)
ACT_KIND_CONDITION(ConditionPropTargetIsTwoHanded, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionPropAttached, ConditionNameImage12)
ACT_KIND_CONDITION(ConditionPropTargetHeight, ConditionPropHeightImage)
ACT_KIND_CONDITION(ConditionTargetPropClearOfPeds, ConditionPropClearanceImage)
ACT_KIND_CONDITION(ConditionTargetProxyProp, ConditionProxyPropImage)
ACT_KIND_CONDITION(ConditionTargetMyTargetsProp, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetProp, ConditionTargetPropImage)
