/*
 * Keeps the keys in one macro list that is expanded twice, here into enum values and in the source
 * file into name strings, so that the two cannot drift apart.
 */
#pragma once
// The menu screens' fixed text keys, hashed once at start-up.
#include "app/core/name_hash.h"

// A new key needs just one more X line. Its spelling is the text that gets hashed, so it must
// match the text table's key exactly.
#define FRONT_END_FIXED_KEYS(X) \
  X(FE_DISPLAY_SETTINGS)        \
  X(FEDS_RESOLUTION)            \
  X(FEDS_ANTIALIAS)             \
  X(FEDS_VSYNC)                 \
  X(FEDS_SHADOWS)               \
  X(FEM_ON)                     \
  X(FEM_OFF)                    \
  X(FEDS_LOW)                   \
  X(FEDS_MED)                   \
  X(FEDS_HIGH)                  \
  X(FEDS_RESTARTMSG)            \
  X(FE_MAPT)                    \
  X(AUDM)                       \
  X(AUDS)                       \
  X(AUDSUR)                     \
  X(DISP_FS)                    \
  X(DISP_WS)                    \
  X(FEL_ENG)                    \
  X(FEL_FRE)                    \
  X(FEL_GER)                    \
  X(FEL_ITA)                    \
  X(FEL_SPA)                    \
  X(FEL_BRI)                    \
  X(FEL_RUS)                    \
  X(FE_STATUST)                 \
  X(MISTATUS)                   \
  X(TASKS)                      \
  X(CLASSES)                    \
  X(FE_TASKTITLE)               \
  X(FE_NOTASKS)                 \
  X(FE_NOCLASSES)               \
  X(FE_NOOBJECTIVES)

enum FrontEndKey : int {
#define FE_KEY_ENUM(name) kKey_##name,
  // Each expansion ends in a comma and values start at 0, so kFrontEndKeyCount comes out as the
  // number of keys.
  FRONT_END_FIXED_KEYS(FE_KEY_ENUM)
#undef FE_KEY_ENUM
      kFrontEndKeyCount
};

void ComputeFrontEndKeys();
// 0 before ComputeFrontEndKeys.
HashID FrontEndKeyHash(FrontEndKey key);
