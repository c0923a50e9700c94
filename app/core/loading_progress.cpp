#include "app/core/loading_progress.h"

namespace {
LoadingProgressHooks g_hooks;
}

void SetLoadingProgressHooks(const LoadingProgressHooks& hooks) { g_hooks = hooks; }
const LoadingProgressHooks& GetLoadingProgressHooks() { return g_hooks; }

void ShowLoadingProgress(const char* title, const char* message) {
  if (auto* fn = GetLoadingProgressHooks().message) fn(title ? title : "", message ? message : "");
}
