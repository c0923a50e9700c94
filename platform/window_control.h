#pragma once
// Test controls of the headless window: its active flag and a record of what
// was asked of it.
#include <string>
#include <vector>

#include "platform/window.h"

namespace plat::window {
// SetActive also queues the activation message, as a real switch would.
void SetActive(bool active);
// Recording of what was asked: "register:<name>", "create:<w>x<h>:<fs>:<show>",
// "destroy", "dispatch:<id>", "place:<x>,<y>:<w>x<h>", "show:restore" or
// "show:minimise".
std::vector<std::string> Calls();
// The pointer stays valid until Reset.
const WindowClass* RegisteredClass(const std::string& name);
// Also closes and removes an installed window system.
void Reset();
}  // namespace plat::window
