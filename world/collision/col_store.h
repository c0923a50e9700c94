#pragma once
// Stands in for the collision store until it is built: records each call.

class CColStore {
 public:
  static void Initialise();
  static void GenerateAllBoundingBoxes();
  static void Shutdown();
  static void RemoveAllCollision();
  static void LoadCollisionAround(float x, float y, float z);
};
