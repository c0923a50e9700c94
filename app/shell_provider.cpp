#include "app/shell_provider.h"
