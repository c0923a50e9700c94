#pragma once
// Test controls of the overlapped file reads.
#include <cstddef>

#include "platform/overlapped_file.h"

namespace plat::overlapped {
// While held, started reads stay pending; releasing finishes them all.
void HoldReads(bool hold);
// Files open and reads not yet finished.
size_t OpenFiles();
size_t PendingReads();
// Closes every file and forgets every request.
void Reset();
}  // namespace plat::overlapped
