#include "app/demo_providers.h"
