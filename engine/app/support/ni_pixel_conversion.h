#pragma once
// The image converter's per-level routines, one per pair of source and
// destination layouts. Each treats a level as one run of width x height
// pixels with no row padding, writes at most the destination's size, reads
// components through the channel descriptors (palette sources through a
// table built once per call) and expects the source to hold the whole run.
// Palette entries are red, green, blue and alpha bytes; an index past the
// palette's entries reads as black, clear unless the routine is opaque.
#include <cstdint>

#include "engine/app/support/ni_channel_descriptor.h"
#include "engine/core/ni_palette.h"

struct NiPixelConversion {
  using Routine = void (*)(uint32_t width, uint32_t height, uint32_t destinationSize,
                           uint8_t* destination, const NiPalette* palette,
                           const NiChannelDescriptor& to, const uint8_t* source,
                           const NiChannelDescriptor& from);

  // Packed sources and destinations of 16, 24 and 32 bits through both
  // descriptors; a missing alpha writes 255 where the routine says opaque.
  static void From16To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                         const NiChannelDescriptor& to, const uint8_t* src,
                         const NiChannelDescriptor& from);
  static void FromRGB24To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                            const NiChannelDescriptor& to, const uint8_t* src,
                            const NiChannelDescriptor& from);
  // Only into a green mask of 0xFF00: red 0xFF copies, red 0xFF0000 writes
  // blue, green, red; any other red mask writes nothing.
  static void FromRGB24To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                            const NiChannelDescriptor& to, const uint8_t* src,
                            const NiChannelDescriptor& from);
  static void FromRGB24To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                            const NiChannelDescriptor& to, const uint8_t* src,
                            const NiChannelDescriptor& from);
  static void FromRGBA32To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                             const NiChannelDescriptor& to, const uint8_t* src,
                             const NiChannelDescriptor& from);
  static void FromRGBA32To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                             const NiChannelDescriptor& to, const uint8_t* src,
                             const NiChannelDescriptor& from);
  static void From32To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                         const NiChannelDescriptor& to, const uint8_t* src,
                         const NiChannelDescriptor& from);
  static void From16ToRGB24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                            const NiChannelDescriptor& to, const uint8_t* src,
                            const NiChannelDescriptor& from);
  static void From16ToRGBA32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                             const NiChannelDescriptor& to, const uint8_t* src,
                             const NiChannelDescriptor& from);
  static void From16ToRGBA32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                   const NiPalette*, const NiChannelDescriptor& to,
                                   const uint8_t* src, const NiChannelDescriptor& from);
  // Only from a green mask of 0xFF00: red 0xFF copies, red 0xFF0000
  // reverses the three bytes; any other red mask writes nothing.
  static void From24ToRGB24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                            const NiChannelDescriptor& to, const uint8_t* src,
                            const NiChannelDescriptor& from);
  // Only from a green mask of 0xFF00: red 0xFF0000 reverses the three bytes,
  // any other red mask keeps their order; alpha 255.
  static void From24ToRGBA32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                             const NiChannelDescriptor& to, const uint8_t* src,
                             const NiChannelDescriptor& from);
  static void From32ToRGB24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                            const NiChannelDescriptor& to, const uint8_t* src,
                            const NiChannelDescriptor& from);
  static void From32ToRGBA32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                             const NiChannelDescriptor& to, const uint8_t* src,
                             const NiChannelDescriptor& from);
  static void From32ToRGBA32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                   const NiPalette*, const NiChannelDescriptor& to,
                                   const uint8_t* src, const NiChannelDescriptor& from);

  // Bump sources: bytes U, V (and luminance, padding) into the destination's
  // red, green (and alpha) places; BUMP16 sets every alpha bit.
  static void FromBumpLuma32To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                 const NiPalette*, const NiChannelDescriptor& to,
                                 const uint8_t* src, const NiChannelDescriptor& from);
  static void FromBumpLuma32To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                 const NiPalette*, const NiChannelDescriptor& to,
                                 const uint8_t* src, const NiChannelDescriptor& from);
  static void FromBump16To32(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                             const NiChannelDescriptor& to, const uint8_t* src,
                             const NiChannelDescriptor& from);
  static void FromBump16To16(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst, const NiPalette*,
                             const NiChannelDescriptor& to, const uint8_t* src,
                             const NiChannelDescriptor& from);

  // Palette indices. Four-bit ones come two a byte, the first in the high
  // half; pixels past the indices the level's bytes hold take index 0.
  static void FromPal4To32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                 const NiPalette* palette, const NiChannelDescriptor& to,
                                 const uint8_t* src, const NiChannelDescriptor& from);
  static void FromPal4To32Alpha(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                const NiPalette* palette, const NiChannelDescriptor& to,
                                const uint8_t* src, const NiChannelDescriptor& from);
  // Into a green mask of 0xFF00 only, the entry's bytes copied in the
  // destination's red order.
  static void FromPal4To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                           const NiPalette* palette, const NiChannelDescriptor& to,
                           const uint8_t* src, const NiChannelDescriptor& from);
  static void FromPal8To24(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                           const NiPalette* palette, const NiChannelDescriptor& to,
                           const uint8_t* src, const NiChannelDescriptor& from);
  static void FromPal8To16Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                 const NiPalette* palette, const NiChannelDescriptor& to,
                                 const uint8_t* src, const NiChannelDescriptor& from);
  static void FromPal8To32Opaque(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                 const NiPalette* palette, const NiChannelDescriptor& to,
                                 const uint8_t* src, const NiChannelDescriptor& from);
  static void FromPal8To16Alpha(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                const NiPalette* palette, const NiChannelDescriptor& to,
                                const uint8_t* src, const NiChannelDescriptor& from);
  static void FromPal8To32Alpha(uint32_t w, uint32_t h, uint32_t size, uint8_t* dst,
                                const NiPalette* palette, const NiChannelDescriptor& to,
                                const uint8_t* src, const NiChannelDescriptor& from);

  // Source bytes a routine reads for a level of that many pixels: the run's
  // bytes, (pixels + 1) / 2 for four-bit indices.
  static uint64_t SourceBytes(uint32_t bitsPerPixel, uint32_t width, uint32_t height);
};
