#include "audio/audio_provider.h"
