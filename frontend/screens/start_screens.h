#pragma once
// The smallest screens: the background screen, the attract movie over black,
// and the screens that leave the title and start play, whose work is all in
// Open.
#include "frontend/front_end_screen.h"

// Under every menu. Its section also lays out the menus' own lists: the
// pause menu's column, then the start menu's and the select menu's rows
// (their keys prefixed "StartMenu" and "SelectMenu").
class FEBackground final : public FrontEndScreen {
 public:
  void Load(Archive& archive) override;
};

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
