#include "hud/hud_provider.h"
