#include "peds/ped_provider.h"
