#pragma once
// Stands in for the object data table until it is built: records each call.

class CObjectData {
 public:
  static void Initialise(const char* fileName);
};
