#pragma once
// The standard material's fragments as one table: each fragment's name,
// type text, description, inputs and outputs (with defaults and array
// counts) and code blocks. The library builder reads it, and so do the
// tests and the library dump, so a fragment is written down once.
#include <cstdint>
#include <span>

#include "engine/material/ni_material_node.h"

struct NiFragmentResourceRow {
  const char* type;
  const char* variable;
  const char* semantic;
  const char* label;
  const char* defaultValue;  // null: must be linked
  uint32_t count;
};

struct NiFragmentCodeRow {
  const char* target;
  const char* platform;
  const char* text;
};

struct NiFragmentRow {
  const char* name;
  const char* type;
  const char* description;
  std::span<const NiFragmentResourceRow> inputs;
  std::span<const NiFragmentResourceRow> outputs;
  std::span<const NiFragmentCodeRow> blocks;
};

// Every block of the library is in this language.
constexpr const char* kStandardFragmentLanguage = "hlsl/Cg";
constexpr uint16_t kStandardMaterialLibraryVersion = 1;

// The rows in library order.
std::span<const NiFragmentRow> GetStandardMaterialFragmentRows();

// A fragment node made from one row.
NiMaterialFragmentNode* CreateFragmentFromRow(const NiFragmentRow& row);

// The standard material's library, version 1; the caller takes the first
// reference.
NiMaterialNodeLibrary* CreateStandardMaterialNodeLibrary();
