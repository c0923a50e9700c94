#pragma once
// The fragments the variance-shadow-map blur draws with: the two blur
// samplers (a tent filter along one texture axis) beside the position,
// arithmetic, texture and depth fragments other generated materials use.
// Rows it shares with the shadow-write libraries are taken from their table.
#include <cstdint>
#include <span>

#include "engine/material/ni_standard_material_library.h"

constexpr uint16_t kVSMBlurLibraryVersion = 1;

// The fragments that are the blur library's own, in no particular order.
std::span<const NiFragmentRow> GetVSMBlurOwnFragmentRows();

// A new library of version 1 (the caller takes the first reference).
NiMaterialNodeLibrary* CreateVSMBlurNodeLibrary();
