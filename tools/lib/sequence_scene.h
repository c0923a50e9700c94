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
// A rig: a lamp with light colour and dimmer controllers, bones and shapes
// switched by a bone level-of-detail controller, a path and a look-at
// controller, and transform controllers over path and look-at interpolators.
std::vector<uint8_t> BuildRigControllerSceneBytes();
