// Stands in for the weapon until it is built: records the weapons' set-up and
// the registering of their callbacks.
#pragma once

class CWeapon {
 public:
  static void InitialiseWeapons();
  static void RegisterCB();
};
