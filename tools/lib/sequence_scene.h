#pragma once
// Scene files with controller sequences and property controllers: a character whose controller
// manager holds a walk and a wave (text keys, a morph key, an emptied middle
// slot), and a clip file whose top objects are two unowned sequences. For
// tests and fuzz seeds.
#include <cstdint>
#include <vector>

// Empty when the scene cannot be written. Needs the engine started.
std::vector<uint8_t> BuildSequenceSceneBytes();
std::vector<uint8_t> BuildSequenceClipBytes();
// A node with a visibility controller, a material with alpha and colour
// controllers and a texturing property with texture-transform and flip
// controllers.
std::vector<uint8_t> BuildPropertyControllerSceneBytes();
