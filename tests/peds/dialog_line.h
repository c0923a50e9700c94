#pragma once
// A conversation that answers one dialog line state, the one the test sets:
// the dialog tracks wait while it is 0.
#include <cstdint>

#include "services/story_service.h"

struct FakeDialogLine : StoryService {
  int32_t line = -1;
  int32_t DialogLineState() override { return line; }
};
