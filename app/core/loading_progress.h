#pragma once
// What the loaders show while they read (a title and a message). The shell
// routes it to its loading screen; an empty hook shows nothing.
struct LoadingProgressHooks {
  void (*message)(const char* title, const char* message) = nullptr;
};

void SetLoadingProgressHooks(const LoadingProgressHooks& hooks);
const LoadingProgressHooks& GetLoadingProgressHooks();
void ShowLoadingProgress(const char* title, const char* message);
