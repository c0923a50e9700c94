#pragma once
// The demo's loose objects, placed by hand at the start of a game: a few
// drifting props, and a ground slab with balls dropped onto it. The demo's
// buildings come from its placement files through the IPL store.
void PlaceDemoWorldEntities();
// A ball dropped onto the first civilian, once the peds are out.
void DropBallOnCivilian();
// A flat slab of ground, its top at `at`, spanning `halfX` and `halfY` round
// it; false when it could not be made.
bool PlaceDemoGroundSlab(const char* name, float x, float y, float z, float halfX, float halfY);
