#pragma once
// The smallest screens: the background screen and the screens that leave the
// title and start play, whose work is all in Open.
#include "frontend/front_end_screen.h"

class FEBackground final : public FrontEndScreen {};

class FEBiology final : public FrontEndScreen {
 public:
  void Open() override;
};

class FEGeography final : public FrontEndScreen {
 public:
  void Open() override;
};

class FESaveAmbrose final : public FrontEndScreen {
 public:
  void Open() override;
};
