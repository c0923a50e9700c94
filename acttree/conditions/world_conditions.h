#pragma once
// Conditions on the game world and the game's modes rather than on the
// evaluating entity: time of day, season, weather and area, the player's
// clothing, the mission manager, attitude modes, tagging, cutscenes, the
// front end and audio readiness.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionIsDayTime, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionSeason, ConditionSeasonImage)
ACT_KIND_CONDITION(ConditionCheckWeatherType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionVisibleArea, ConditionIntImage)
ACT_KIND_CONDITION(ConditionPedIsInOutfit, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionClothing, ConditionClothingImage)
ACT_KIND_CONDITION(ConditionClothingStyle, ConditionClothingStyleImage)
ACT_KIND_CONDITION(ConditionClothingWarmthFactor, ConditionOpThenIntImage)
ACT_KIND_CONDITION(ConditionClothingSpecialKiss, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionMissionActive, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionOnMission, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionMissionSuccessCount, ConditionMissionSuccessCountImage)
ACT_KIND_CONDITION(ConditionCanSecondaryMissionPlay, ConditionSecondaryMissionImage)
ACT_KIND_CONDITION(ConditionCanLaunchMission, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionInClass, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionMissionAvailable, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionIsRumbleMode_Ambient, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsRumbleMode_Mission, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsIgnoreTruants, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTagWaiting, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTagDrawing, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsNISorCutsceneRunning, ConditionTwoBytesImage)
ACT_KIND_CONDITION(ConditionFrontEndActive, ConditionFrontEndActiveImage)
ACT_KIND_CONDITION(ConditionCutsceneSoundLoaded, ConditionIntImage)
ACT_KIND_CONDITION(ConditionIsMusicStreamLoaded, ConditionIntImage)
ACT_KIND_CONDITION(ConditionIsSoundBankLoaded, ConditionSoundBankImage)
ACT_KIND_CONDITION(ConditionIsSpeechStreamFree, ConditionBaseImage)
