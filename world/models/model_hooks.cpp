#include "world/models/model_hooks.h"

ModelHooks& GetModelHooks() {
  static ModelHooks hooks;
  return hooks;
}
