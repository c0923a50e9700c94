#pragma once
// Every class of the kind table, tracks and conditions: what binds the
// table's names to their factories, above the folders that define them.
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/state_conditions.h"
#include "acttree/conditions/target_state_conditions.h"
#include "acttree/conditions/world_conditions.h"
#include "acttree/conditions/identity_conditions.h"
#include "acttree/conditions/spatial_conditions.h"
#include "acttree/conditions/perception_conditions.h"
#include "acttree/conditions/focus_conditions.h"
#include "acttree/conditions/vehicle_conditions.h"
#include "acttree/conditions/group_conditions.h"
#include "acttree/conditions/combat_conditions.h"
#include "acttree/conditions/presentation_state_conditions.h"
#include "acttree/conditions/social_conditions.h"
#include "acttree/conditions/ally_conditions.h"
#include "acttree/conditions/resource_conditions.h"
#include "acttree/conditions/ped_state_conditions.h"
#include "acttree/conditions/ground_conditions.h"
#include "acttree/conditions/mounting_conditions.h"
#include "acttree/conditions/weapon_conditions.h"
#include "acttree/conditions/hit_conditions.h"
#include "acttree/conditions/prop_conditions.h"

class TrackRegistry;

void RegisterTrackTypes();
void RegisterButesTypes(TrackRegistry& registry);
void RegisterConditionTypes();

// The kinds first, then the trees: a tree's nodes are made by kind.
void StartActionTrees();
