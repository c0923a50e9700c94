#include "anim/anim_provider.h"
