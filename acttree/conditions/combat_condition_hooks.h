#pragma once
// The thrown objects the threat conditions read, and the AI attribute set's
// tuning the combat conditions share.
#include <cstdint>

#include "acttree/controller/projectile_facts.h"
#include "app/core/vector.h"

class CEntity;
class CPed;

// The AI set's float at an image offset for the ped, or the default set's.
float AIButesFloat(CPed* ped, int32_t offset);
// The engagement distance of a range band (0, 1, 2); 0 for others.
float GetTargetRangeTuning(CPed* ped, int32_t kind);
