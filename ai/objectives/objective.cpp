#include "ai/objectives/objective.h"

namespace {
int32_t g_live = 0;

constexpr const char* kKindNames[kObjectiveKindCount + 1] = {
    "MoveToPos",       "MoveToEntity",  "FaceHeading", "FacePosition",     "FaceEntity",
    "EnterVehicle",    "ExitVehicle",   "AttackPed",   "BreakProp",        "Idle",
    "Wander",          "AttackVehicle", "FollowPath",  "FleeOnPathOnBike", "FollowPathOnBike",
    "FollowEntity",    "Cover",         "FollowFocus", "FleeOnRoadOnBike", "PlayCatch",
    "PassBall",        "ReceiveBall",   "Flee",        "Pickup",           "MoveToStimulus",
    "InvestigateArea", "Jump",          "ClimbWall",   "ClimbLadder",      "FPPassenger",
    "RooftopAttacker", "UseProp",       "Slinger",     "BikeBrawl",        "Unknown"};
}  // namespace

const char* GetObjectiveKindName(int32_t kind) {
  const uint32_t k = static_cast<uint32_t>(kind);
  return kKindNames[k < static_cast<uint32_t>(kObjectiveKindCount) ? k : kObjectiveKindCount];
}

Objective::Objective(CPed* ownerPed, int32_t objectiveKind) : owner(ownerPed), kind(objectiveKind) {
  ++g_live;
}
Objective::~Objective() { --g_live; }

TypeId Objective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}

bool Objective::IsA(TypeId t) const { return t == GetTypeId(); }

void Objective::Release() {
  if (--references <= 0) delete this;
}

int32_t LiveObjectiveCount() { return g_live; }
