// Stands in for the road and sidewalk path network until it is built:
// records loading its grids and its resets.
#pragma once

class CPathNetwork {
 public:
  static void LoadGrids(const char*);
  static void ResetState();
  static void ResetNodeFlags();
};
