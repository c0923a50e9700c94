#include "render/render_provider.h"
