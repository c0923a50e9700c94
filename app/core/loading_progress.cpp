/*
 * Forwards loading text to the shell service, replacing a null with an empty string.
 */
#include "app/core/loading_progress.h"

#include "services/shell_service.h"

void ShowLoadingProgress(const char* title, const char* message) {
  svc::Shell().ShowLoadingMessage(title ? title : "", message ? message : "");
}
