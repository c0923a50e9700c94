// Prints the standard material's fragment table.
#include <cstdio>

#include "tools/lib/fragment_library_dump.h"

int main() {
  std::fputs(DumpStandardMaterialFragments().c_str(), stdout);
  return 0;
}
