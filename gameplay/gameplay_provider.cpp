#include "gameplay/gameplay_provider.h"
