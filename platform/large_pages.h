#pragma once
// Advice for large reserves that are touched a little at a time.
#include <cstddef>

namespace plat {

// Asks the system to back the whole large pages inside [p, p + size) with
// large pages where it can, so first touches cost one fault per large page
// rather than one per small page. Advice only: the bytes and addresses stay
// as they are, and a system without large pages ignores it.
void AdviseLargePages(void* p, size_t size);

}  // namespace plat
