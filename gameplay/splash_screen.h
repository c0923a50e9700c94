#pragma once
// One picture over the whole screen for title cards: a texture of a texture
// dictionary file ("TXD/<name>.NFT"), drawn over the 640 x 480 virtual
// screen every frame while it is set. Main thread only.
#include <cstdint>

#include "engine/core/ni_texture.h"

class SplashScreen {
 public:
  // Lets any current picture go first; with either name missing that is all.
  static void Show(const char* dictionary, const char* texture);
  static void Hide();
  static void Render();
  static int32_t Slot() { return s_slot; }
  static bool Showing() { return s_texture != nullptr; }
  // Frames it was drawn since the reset.
  static int32_t FramesDrawn() { return s_framesDrawn; }

  static void ResetState();
  static uint64_t HashState(uint64_t hash);

 private:
  static int32_t s_slot;
  static NiTexturePtr s_texture;
  static int32_t s_framesDrawn;
};
