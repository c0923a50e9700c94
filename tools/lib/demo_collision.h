#pragma once
// Collision for the demo world's buildings: "demo_yard.col" of the streaming
// archive, one chunk per building.
#include <cstdint>
#include <vector>

#include "tools/lib/col_file_writer.h"

std::vector<ColFileModel> DemoCollisionModels();
std::vector<uint8_t> DemoCollisionFile();
// The walkable mesh over the start, placed at (-10, -4, 0): peds route on it.
ColFileModel DemoWalkableYard();
// The walkable ground under the sidewalk loop.
ColFileModel DemoWalkableLoop();
// The demo bike's spheres, in the yard's collision file.
ColFileModel DemoBikeCollision();
ColFileModel DemoCarCollision();
// The garage door's model: a box the size of the garage and no shapes.
ColFileModel DemoGarageDoorCollision();
ColFileModel DemoMowerCollision();
// The handball's sphere, so a thrown one lands.
ColFileModel DemoHandballCollision();
// "demo_far.col": the shed alone, for the building far from the player.
std::vector<uint8_t> DemoFarCollisionFile();
