#pragma once
// The bytes of a scene file as the engine's own writer saves it.
#include <cstdint>
#include <initializer_list>
#include <vector>

class NiObject;
class NiStream;

// What the stream holds; empty when the writer fails.
std::vector<uint8_t> SceneFileBytes(NiStream& stream);
// A stream of the top objects, in order.
std::vector<uint8_t> SceneFileBytes(std::initializer_list<NiObject*> tops);
