#include "audio/audio_provider.h"
#include "audio/sound_conditions.h"

// A point's mask reads like the configuration files' letters, so the emitters test both alike.
uint8_t AudioProvider::ParseWeatherMask(const char* text) { return ParseWeatherLetters(text); }
