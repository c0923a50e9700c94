#pragma once
// The smallest screens: the background screen, the attract movie over black,
// and the screens that leave the title and start play, whose work is all in
// Open.
#include "frontend/front_end_screen.h"

class FEBackground final : public FrontEndScreen {};

// Plays the attract movie until any button is released or the movie ends.
class FEAttractMode final : public FrontEndScreen {
 public:
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
};

// The story: a new game's files, the intro movie and the first mission, or
// the loaded game goes on.
class FEStoryMode final : public FrontEndScreen {
 public:
  void Open() override;
};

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
