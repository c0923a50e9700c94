#include "ai/ai_provider.h"
