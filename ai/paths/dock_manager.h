// Stands in for docks and dockers until they are built: records their
// set-up and re-creation.
#pragma once

class CDockManager {
 public:
  static void Initialise();
};
void RecreateDockManager();
