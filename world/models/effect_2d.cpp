/*
 * Gives back an effect record's textures and clears its pointers.
 */
#include "world/models/effect_2d.h"

#include "render/objects/rw_objects.h"

void C2dEffect::ReleaseTextures() {
  for (RwTexture*& texture : textures) {
    RwTexture::Destroy(texture);
    texture = nullptr;
  }
}
