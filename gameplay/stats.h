// Stands in for the statistics until they are built: records their set-up
// and the play-time update.
#pragma once

class CStats {
 public:
  static void Initialise();
};

void UpdatePlayTimeStat();
