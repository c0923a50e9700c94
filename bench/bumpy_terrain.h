#pragma once
// The benchmarks' shared ground: a 200 x 200 unit grid of 10,000 triangles
// with gentle waves and a fixed-seed bump, so collision and world-query
// benchmarks measure against the same mesh.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"
#include "tools/lib/col_file_writer.h"

// Vertices and faces only; bounds and tree are the caller's (their leaf
// sizes differ).
ColFileModel MakeBumpyTerrain(uint8_t surface);
// The vertices as the model stores them (quantised), for reference peers.
std::vector<CVector> StoredVertices(const ColFileModel& m);
