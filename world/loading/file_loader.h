#pragma once
// Stands in for the level file loader until it is built: records each call.

class CFileLoader {
 public:
  static void LoadLevel(const char* fileName);
};
