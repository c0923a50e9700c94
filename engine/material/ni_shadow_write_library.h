#pragma once
// The fragments shadow casters are drawn into shadow maps with, one library
// per light kind. The three libraries share one table; a row names the
// libraries that hold it, so the few rows that differ between point, spot
// and directional lights sit beside each other.
#include <cstdint>
#include <span>

#include "engine/material/ni_standard_material_library.h"

// Which libraries hold a row.
enum NiShadowWriteLibraryMask : uint8_t {
  SHADOW_WRITE_POINT = 1,
  SHADOW_WRITE_SPOT = 2,
  SHADOW_WRITE_DIRECTIONAL = 4,
  SHADOW_WRITE_ALL = 7
};

struct NiShadowWriteFragmentRow {
  uint8_t libraries;
  NiFragmentRow fragment;
};

constexpr uint16_t kShadowWriteLibraryVersion = 1;

// Every row in library order.
std::span<const NiShadowWriteFragmentRow> GetShadowWriteFragmentRows();

// A new library of version 1 (the caller takes the first reference).
NiMaterialNodeLibrary* CreatePointShadowWriteNodeLibrary();
NiMaterialNodeLibrary* CreateSpotShadowWriteNodeLibrary();
NiMaterialNodeLibrary* CreateDirectionalShadowWriteNodeLibrary();
