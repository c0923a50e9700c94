// Paints one texture over another into a render-target texture: the base
// drawn opaque over a scratch target, the painted texture blended over it
// by its own alpha, the scratch copied into the target. The scratch texture
// and its group are kept from one pass to the next and replaced by each.
// Main thread, between frames or inside a frame with no target in use.
#pragma once
#include <cstdint>

#include "engine/core/ni_texture.h"

// The side of a composite: 512 on a display at least 512 wide and high,
// else 256 (also without a renderer).
uint32_t CompositeTextureSize();
// The composite, into `target` when one is given, else into a new texture
// of `size` square. Null, with one log line, without a renderer, a texture
// or a target that can be made.
NiRenderedTexturePtr PaintTextureOver(NiTexture* base, NiTexture* painted,
                                      NiRenderedTexture* target, uint32_t size);
// The scratch the last pass kept (tests).
NiRenderedTexture* CompositeScratchTexture();
// A three-entry table of kept composites (the player's torso), held here so
// they go with the renderer; slots outside 0..2 are ignored.
void KeepComposite(int32_t slot, NiRenderedTexture* texture);
NiRenderedTexture* KeptComposite(int32_t slot);
// The scratch and the kept composites go (the renderer ends or the display
// changes).
void ReleaseCompositeTextures();
