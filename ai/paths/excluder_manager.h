// Stands in for the excluder zones until they are built: records loading
// and releasing them.
#pragma once

class CExcluderManager {
 public:
  static void Load();
};
void ReleaseExcluders();
