#include "world/models/effect_2d.h"

#include "render/rw_objects.h"

void C2dEffect::ReleaseTextures() {
  for (RwTexture*& texture : textures) {
    RwTexture::Destroy(texture);
    texture = nullptr;
  }
}
