#pragma once
// What the loaders show while they read (a title and a message). The shell
// routes it to its loading screen.
void ShowLoadingProgress(const char* title, const char* message);
