#pragma once
// The standard material's fragments as text, read straight from the table
// the library is built from: one block per fragment with its type, its
// parameters (type, variable, array count, semantic and label, default) and
// its code blocks with their targets.
#include <string>

std::string DumpStandardMaterialFragments();
