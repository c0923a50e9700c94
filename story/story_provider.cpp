#include "story/story_provider.h"
