#pragma once
// Test controls of the system services: the error boxes shown, the
// accessibility values the system holds, and process exit.
#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace plat {

std::vector<ErrorBoxRecord> ErrorBoxes();
void ClearErrorBoxes();

namespace accessibility {
// The system's current values (tests set them) and the calls made.
void SetSystemFlags(uint32_t sticky, uint32_t toggle, uint32_t filter);
void SystemFlags(uint32_t* sticky, uint32_t* toggle, uint32_t* filter);
std::vector<std::string> Calls();
void Reset();
}  // namespace accessibility

// A handler runs in place of the exit (it may throw to unwind back to the
// test); the codes asked for are kept.
void SetExitHandler(std::function<void(int)> handler);
std::vector<int> ExitCalls();
void ClearExitCalls();

}  // namespace plat
