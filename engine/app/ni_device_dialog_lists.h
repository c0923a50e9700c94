#pragma once
// What both renderers' device dialogs do alike: list items carry pointers
// as their data, a selection is read as a change or not, and the creation
// loops put the main window back where it stood after a failed creation.
#include <cstdint>

#include "platform/dialog.h"
#include "platform/window.h"

namespace ni_device_dialog {

template <typename T>
uintptr_t Data(const T* p) {
  return reinterpret_cast<uintptr_t>(p);
}
template <typename T>
const T* FromData(uintptr_t data) {
  return reinterpret_cast<const T*>(data);
}

// The selected item's data in `value`; true when it differs from before.
// No selection is a change to nothing.
inline bool ReadSelection(plat::dialog::Open& d, int id, uintptr_t& value) {
  const int sel = d.GetListSelection(id);
  if (sel < 0) {
    value = 0;
    return true;
  }
  const uintptr_t data = d.GetListItemData(id, sel);
  const bool changed = data != value;
  value = data;
  return changed;
}

// Where a window stood before a creation moved or resized it.
struct WindowPlace {
  bool known = false;
  int x = 0, y = 0, width = 0, height = 0;
};
inline WindowPlace RememberPlace(uintptr_t window) {
  WindowPlace p;
  p.known = plat::window::GetPlace(window, &p.x, &p.y, &p.width, &p.height);
  return p;
}
inline void MoveBack(uintptr_t window, const WindowPlace& p) {
  if (p.known) plat::window::Place(window, p.x, p.y, p.width, p.height);
}

}  // namespace ni_device_dialog
