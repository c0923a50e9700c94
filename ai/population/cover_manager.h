// Stands in for the cover manager until it is built: records its set-up,
// update and the release of its data.
#pragma once

class CCoverManager {
 public:
  static void Init();
  static void Update();
};
void ReleaseCoverData();
