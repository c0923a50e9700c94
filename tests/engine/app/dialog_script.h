#pragma once
// Scripted steps for the device dialogs' tests and what the dialog showed.
#include <string>

#include "platform/dialog_control.h"

namespace dialog_test {

inline plat::dialog::Step Select(int id, int index) {
  return {plat::dialog::Step::kSelect, id, index};
}
inline plat::dialog::Step Press(int id) { return {plat::dialog::Step::kPress, id, -1}; }

// The list as it stood when the last step was taken.
inline std::string LastList(int id) {
  const std::string prefix = "list:" + std::to_string(id) + ":";
  std::string last;
  for (const std::string& call : plat::dialog::Calls())
    if (call.rfind(prefix, 0) == 0) last = call.substr(prefix.size());
  return last;
}

}  // namespace dialog_test
