#include "platform/program_image.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace plat {
namespace {

// From Linux 5.14; older headers lack the name, older kernels refuse it.
constexpr int kPopulateWrite = 23;

int MapWritableSegments(dl_phdr_info* info, size_t, void*) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t relroEnd = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type == PT_GNU_RELRO) relroEnd = info->dlpi_addr + p.p_vaddr + p.p_memsz;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD || !(p.p_flags & PF_W)) continue;
    uintptr_t from = info->dlpi_addr + p.p_vaddr;
    const uintptr_t to = (from + p.p_memsz + page - 1) & ~(page - 1);
    // The part made read-only after relocation leads the segment; the loader
    // leaves its last partial page writable, and so do we.
    if (relroEnd > from) from = relroEnd;
    from = (from + page - 1) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, kPopulateWrite);
  }
  return 1;  // the executable comes first; the libraries are left alone
}

}  // namespace

void MapProgramImage() { dl_iterate_phdr(MapWritableSegments, nullptr); }

}  // namespace plat
