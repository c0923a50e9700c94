// Stands in for the HUD items until they are built: records their set-up.
#pragma once

class cHUDItems {
 public:
  static void Init();
};
