// make_demo_data <folder>: builds the demo data tree the headless run plays.
#include <cstdio>

#include "tools/lib/demo_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_data <folder>\n");
    return 2;
  }
  return BuildDemoDataTree(argv[1]) ? 0 : 1;
}
