#pragma once
// Test controls of the dialogs: scripted choices and a record of what each
// dialog showed. With no script the first choice of every list is taken and
// OK pressed at once, as at a desktop without a dialog toolkit.
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace plat::dialog {

struct Step {
  enum Kind { kSelect, kNotify, kPress, kCheck } kind = kPress;
  int id = kOk;
  int index = -1;  // kSelect: the list item; kNotify: the notification code;
                   // kCheck: 1 ticks the box, 0 clears it
};

// The steps of the next dialogs run, in order; a dialog left open when its
// steps run out is cancelled.
void SetScript(std::vector<Step> steps);
// Makes the next Run fail to open.
void FailNextOpen();
// "open:<title>", "title:<title>", "list:<id>:<item>|<item>...=<selection>"
// for each list and "check:<id>=<0|1>" for each check box when a step is
// taken, and "end:<result>".
std::vector<std::string> Calls();
void Reset();

}  // namespace plat::dialog
