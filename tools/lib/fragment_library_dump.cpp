/*
 * Walks the fragment table in order and appends each row to one string, numbering fragments from
 * 1, with inputs before outputs before code blocks.
 */
#include "tools/lib/fragment_library_dump.h"

#include <cstdio>
#include <span>

#include "engine/material/ni_standard_material_library.h"

namespace {

// Gives lines such as "  in float4 Name[4] (Semantic, Label) = default". The array count shows
// only when it is not 1, and an empty semantic becomes "-". The semantic and label must be
// non-null, as they are dereferenced; only the default may be null.
void DumpResources(std::string& out, const char* heading,
                   std::span<const NiFragmentResourceRow> rows) {
  for (const NiFragmentResourceRow& r : rows) {
    char line[512];
    std::snprintf(line, sizeof(line), "  %s %s %s", heading, r.type, r.variable);
    out += line;
    if (r.count != 1) out += "[" + std::to_string(r.count) + "]";
    out += std::string(" (") + (*r.semantic ? r.semantic : "-");
    if (*r.label) out += std::string(", ") + r.label;
    out += ")";
    if (r.defaultValue) out += std::string(" = ") + r.defaultValue;
    out += "\n";
  }
}

}  // namespace

std::string DumpStandardMaterialFragments() {
  std::string out;
  int number = 0;
  for (const NiFragmentRow& row : GetStandardMaterialFragmentRows()) {
    out += std::to_string(++number) + ". " + row.name + ": \"" + row.type + "\"\n";
    DumpResources(out, "in", row.inputs);
    DumpResources(out, "out", row.outputs);
    for (const NiFragmentCodeRow& code : row.blocks)
      out += std::string("  code ") + kStandardFragmentLanguage + " " + code.platform + " " +
             code.target + "\n";
  }
  return out;
}
