// Stands in for the 24 menu screens until they are built: each has its class,
// reads the base layout keys and does nothing else.
#pragma once
#include "frontend/front_end_screen.h"

#define FRONT_END_SCREENS(X)                \
  X(0, "Load", FELoad)                      \
  X(1, "Inventory", FEInventory)            \
  X(2, "Stats", FEStats)                    \
  X(3, "Upgrades", FEUpgrades)              \
  X(4, "Controls", FEControls)              \
  X(5, "Options", FEOptions)                \
  X(6, "PhotoAlbum", FEPhotoAlbum)          \
  X(7, "Message", FEMessage)                \
  X(8, "Save", FESave)                      \
  X(9, "Background", FEBackground)          \
  X(10, "Restart", FERestart)               \
  X(11, "Tasks", FETasks)                   \
  X(12, "Map", FEMap)                       \
  X(13, "Status", FEStatus)                 \
  X(14, "YearBook", FEYearBook)             \
  X(15, "Story", FEStoryMode)               \
  X(16, "FEBiology", FEBiology)             \
  X(17, "FEGeography", FEGeography)         \
  X(18, "FESaveAmbrose", FESaveAmbrose)     \
  X(19, "ExitGameToMenu", FEExitGameToMenu) \
  X(20, "AttractMode", FEAttractMode)       \
  X(21, "WarnReload", FEWarnReload)         \
  X(22, "QuitGame", FEQuitGame)             \
  X(23, "DisplaySettings", FEDisplaySettings)

#define FE_PENDING_SCREEN(i, name, cls) \
  class cls final : public FrontEndScreen {};
FRONT_END_SCREENS(FE_PENDING_SCREEN)
#undef FE_PENDING_SCREEN
