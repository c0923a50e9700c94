#pragma once
// Stands in for the surface effect table until it is built: records each call.

class CSurfaceEffectTable {
 public:
  static void Load();
  static void Release();
};
