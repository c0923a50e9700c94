#include "script/script_provider.h"
