#pragma once
// Writer of interactive music's configuration (audio\config\IMusic.bin): the
// four header words, the 64-byte states, the 30-byte transitions and the
// track list, little-endian, reserved bytes zero. For tests, fuzz seeds and
// the demo tree.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/streams/interactive_music.h"

using Bytes = std::vector<uint8_t>;

Bytes WriteInteractiveMusic(const InteractiveMusicConfig& config);

// The demo's configuration: a free-roam state (type 29) on the free-roam
// track and a mission state (type 7) on the mission track, a fade rule
// between any two tracks; under Audio/CONFIG.
InteractiveMusicConfig DemoInteractiveMusic();
bool WriteDemoInteractiveMusic(const std::string& root);
