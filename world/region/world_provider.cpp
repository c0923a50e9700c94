#include "world/region/world_provider.h"
