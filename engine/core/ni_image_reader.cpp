/*
 * Defines two four-bit palette formats that share one index channel description and differ only in
 * their format tag, so that readers can compare and create against them.
 */
#include "engine/core/ni_image_reader.h"

namespace {
constexpr NiPixelFormat::Channel kIndex4{NiPixelFormat::COMP_INDEX, NiPixelFormat::REP_INDEX, 4,
                                         false};
}  // namespace

const NiPixelFormat NiImageReader::PAL4(NiPixelFormat::FORMAT_PAL, 4, NiPixelFormat::TILE_NONE,
                                        true, -1, false, kIndex4);
const NiPixelFormat NiImageReader::PALA4(NiPixelFormat::FORMAT_PALALPHA, 4,
                                         NiPixelFormat::TILE_NONE, true, -1, false, kIndex4);
