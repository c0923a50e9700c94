#include "app/core/input_hooks.h"

InputHooks& GetInputHooks() {
  static InputHooks hooks;
  return hooks;
}
