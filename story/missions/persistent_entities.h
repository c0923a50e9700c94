// Stands in for the persistent entities until they are built: records the
// update and the restart.
#pragma once

class PersistentEntities {
 public:
  static void Update();
  static void RestartReset();
};
