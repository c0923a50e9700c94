// Stands in for the walkable mesh service until it is built: records its
// set-up.
#pragma once

class CWalkableMeshQueryService {
 public:
  static void Initialize();
};
