#include "app/core/loading_progress.h"

LoadingProgressHooks& GetLoadingProgressHooks() {
  static LoadingProgressHooks hooks;
  return hooks;
}

void ShowLoadingProgress(const char* title, const char* message) {
  if (auto* fn = GetLoadingProgressHooks().message) fn(title ? title : "", message ? message : "");
}
