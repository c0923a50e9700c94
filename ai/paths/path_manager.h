// Stands in for the path manager until it is built: keeps whether it exists;
// records its creation and deletion.
#pragma once

class PathManager {
 public:
  static void Create();
  static bool Exists();
  static void Delete();
};
