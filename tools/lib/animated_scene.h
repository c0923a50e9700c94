#pragma once
// A scene file that carries every animation class the scene-file reader
// knows beyond the key data and key-based interpolators: a root whose
// multi-target controller drives two bones, a transform controller over a
// blend, one over an accumulating blend, a roll controller, and one blend of
// each value kind as a top object of its own. For tests and fuzz seeds.
#include <cstdint>
#include <vector>

class NiTransformData;

// Linear translation keys from the origin at key time 0 to (distance, 0, 0)
// at key time 1.
NiTransformData* BuildWalkKeys(float distance);
// The classes the file names, for the loaders a reader must register.
void RegisterAnimatedSceneLoaders();
// Empty when the scene cannot be written. Needs the engine started.
std::vector<uint8_t> BuildAnimatedSceneBytes();
