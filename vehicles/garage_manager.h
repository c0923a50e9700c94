// Stands in for the garage manager until it is built: records its reset and
// update.
#pragma once

class CGarageManager {
 public:
  static void Update();
};

void ResetGarages();
