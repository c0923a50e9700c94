#pragma once
// The action request a greeting ped presses ("HeyBaby" 10, "FuckYOU" 11); -1 none.
#include <cstdint>

class CPed;

namespace social {

constexpr int32_t kGreetHeyRequest = 10;
constexpr int32_t kGreetRudeRequest = 11;

int32_t GreetRequestSlot(CPed* ped);

}  // namespace social
