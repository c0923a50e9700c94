// The 24 menu screens in factory order. Those not built yet (the last
// column 1) stand in here: each has its class, reads the base layout keys and
// does nothing else; the built ones come from frontend/screens through
// SetFrontEndScreenCreator.
#pragma once
#include "frontend/front_end_screen.h"

#define FRONT_END_SCREENS(X)                   \
  X(0, "Load", FELoad, 0)                      \
  X(1, "Inventory", FEInventory, 1)            \
  X(2, "Stats", FEStats, 1)                    \
  X(3, "Upgrades", FEUpgrades, 0)              \
  X(4, "Controls", FEControls, 0)              \
  X(5, "Options", FEOptions, 0)                \
  X(6, "PhotoAlbum", FEPhotoAlbum, 1)          \
  X(7, "Message", FEMessage, 0)                \
  X(8, "Save", FESave, 0)                      \
  X(9, "Background", FEBackground, 0)          \
  X(10, "Restart", FERestart, 0)               \
  X(11, "Tasks", FETasks, 0)                   \
  X(12, "Map", FEMap, 0)                       \
  X(13, "Status", FEStatus, 0)                 \
  X(14, "YearBook", FEYearBook, 0)             \
  X(15, "Story", FEStoryMode, 0)               \
  X(16, "FEBiology", FEBiology, 0)             \
  X(17, "FEGeography", FEGeography, 0)         \
  X(18, "FESaveAmbrose", FESaveAmbrose, 0)     \
  X(19, "ExitGameToMenu", FEExitGameToMenu, 0) \
  X(20, "AttractMode", FEAttractMode, 0)       \
  X(21, "WarnReload", FEWarnReload, 0)         \
  X(22, "QuitGame", FEQuitGame, 0)             \
  X(23, "DisplaySettings", FEDisplaySettings, 0)

#define FE_PENDING_1(cls) \
  class cls final : public FrontEndScreen {};
#define FE_PENDING_0(cls)
#define FE_PENDING_SCREEN(i, name, cls, pending) FE_PENDING_##pending(cls)
FRONT_END_SCREENS(FE_PENDING_SCREEN)
#undef FE_PENDING_SCREEN
