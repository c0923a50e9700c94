#pragma once
// The program's own writable pages, mapped in at start-up in one call.

namespace plat {

// Maps in every page of the executable's writable data and zero-filled data
// (not the part made read-only after relocation) for writing, in one call a
// segment. Where taking each page by a fault costs many times more than
// mapping the pages in one call, as in a virtual machine, this shortens
// start-up and the first frames. Advice only: contents stay as they are, and
// a system that cannot do it leaves the pages to their faults.
void MapProgramImage();

}  // namespace plat
