/*
 * Splits one block of memory into equal pages, each cut into slots of a single size class. A page
 * is named by a link counted from 1, so 0 ends a list, and slots are named by their offset in the
 * page area. Allocation takes from the front page of its class's partial list. Filling a page, or
 * freeing a slot, can move it between the partial, full and free-page lists. Nothing here takes a
 * lock, so callers must serialise their calls; the standalone wrapper at the end draws its memory
 * from MemAllocate.
 */
#include "app/core/heap_common_block.h"

#include <atomic>
#include <cstring>
#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"

namespace {
size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// Returns -1 for zero and for anything but a power of two, which sends callers to division: 4096
// gives 12, 48 gives -1.
int8_t ShiftOf(uint32_t n) {
  return n != 0 && (n & (n - 1)) == 0 ? int8_t(__builtin_ctz(n)) : int8_t(-1);
}

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}
}  // namespace

bool CHeapCommonBlock::ParamsValid(const CHeapCommonBlockParams& p) {
  // Slots hold a 4-byte link while free, and the page header is 16 bytes.
  if (p.granularity == 0 || p.granularity % 4 != 0) return false;
  if (p.smallestSize < 4 || p.smallestSize % 4 != 0) return false;
  if (p.largestSize < p.smallestSize || (p.largestSize - p.smallestSize) % p.granularity != 0)
    return false;
  // Leaves room for the header and at least one slot of the largest class. It also turns away a
  // page size of zero, which later code divides by.
  if (p.pageSize % 16 != 0 || p.pageSize < 16 + p.largestSize || p.pageSize > 0x10000) return false;
  if (p.totalSize < p.pageSize || p.totalSize > 0x40000000u) return false;
  return true;
}

// Two tables of 4-byte list heads come first, then whole pages; a remainder of totalSize is
// dropped. With sizes 16 to 256 in steps of 16, 4096-byte pages and a totalSize of 10000, that is
// 2 * 64 + 2 * 4096 = 8320 bytes.
size_t CHeapCommonBlock::MemoryNeeded(const CHeapCommonBlockParams& p) {
  size_t classes = (p.largestSize - p.smallestSize) / p.granularity + 1;
  size_t pages = p.totalSize / p.pageSize;
  return 2 * RoundUp16(classes * 4) + pages * p.pageSize;
}

// Makes two allocations from the source, the object and then its tables and pages. If the second
// fails the first is given back, so a null return leaves nothing held.
CHeapCommonBlock* CHeapCommonBlock::Create(const char* name, const CHeapCommonBlockParams& params,
                                           const CommonBlockMemorySource& source) {
  if (!ParamsValid(params) || !source.allocate || !source.release) {
    plat::Log("CHeapCommonBlock: unusable parameters for pool \"%s\"", name ? name : "");
    return nullptr;
  }
  void* self = source.allocate(source.context, sizeof(CHeapCommonBlock));
  if (!self) return nullptr;
  size_t bytes = MemoryNeeded(params);
  void* memory = source.allocate(source.context, bytes);
  if (!memory) {
    source.release(source.context, self);
    return nullptr;
  }
  auto* pool = new (self) CHeapCommonBlock();
  pool->m_source = source;
  pool->m_memory = memory;
  pool->m_name = name ? name : "";
  pool->m_pageSize = params.pageSize;
  pool->m_pageCount = params.totalSize / params.pageSize;
  pool->m_areaSize = pool->m_pageCount * params.pageSize;
  pool->m_smallestSize = params.smallestSize;
  pool->m_largestSize = params.largestSize;
  pool->m_granularity = params.granularity;
  pool->m_classCount = int16_t((params.largestSize - params.smallestSize) / params.granularity + 1);
  pool->m_pageShift = ShiftOf(params.pageSize);
  pool->m_granularityShift = ShiftOf(params.granularity);
  if (pool->m_granularityShift >= 0 && params.smallestSize % params.granularity == 0)
    pool->m_smallestSteps = int32_t(params.smallestSize >> pool->m_granularityShift);
  size_t table = RoundUp16(size_t(pool->m_classCount) * 4);
  auto* base = static_cast<uint8_t*>(memory);
  // Zero heads make every class list empty. The page area is not cleared, so a page's header means
  // nothing until the page is first handed out.
  std::memset(base, 0, 2 * table);
  pool->m_partial = reinterpret_cast<uint32_t*>(base);
  pool->m_full = reinterpret_cast<uint32_t*>(base + table);
  pool->m_pages = base + 2 * table;
  // Pages are set up when first handed out; untouched pages follow the
  // returned ones in address order, as one free-page list would.
  pool->m_freePageHead = 0;
  // Pages from this link upwards have never been used; m_freePages counts them along with the
  // returned ones.
  pool->m_nextUntouched = 1;
  pool->m_freePages = pool->m_pageCount;
  return pool;
}

void CHeapCommonBlock::Destroy() {
  // The source and the memory pointer are copied out first because the destructor ends the
  // members' lifetime. The object lies in source memory too and is released last.
  CommonBlockMemorySource source = m_source;
  void* memory = m_memory;
  this->~CHeapCommonBlock();
  source.release(source.context, memory);
  source.release(source.context, this);
}

// Rounds up to the granularity, then counts steps above the smallest size. With smallest 32 and
// granularity 16, a size of 40 rounds to 48 and gives class 1.
int CHeapCommonBlock::ClassOfSlow(uint32_t size) const {
  uint32_t rounded = (size + m_granularity - 1) / m_granularity * m_granularity;
  if (rounded <= m_smallestSize) return 0;
  return int((rounded - m_smallestSize + m_granularity - 1) / m_granularity);
}

// The list must be the one the page is on: a page without a predecessor rewrites that list's head.
void CHeapCommonBlock::Unlink(uint32_t* list, uint32_t link) {
  PageHeader* h = Page(link);
  if (h->prev)
    Page(h->prev)->next = h->next;
  else
    *list = h->next;
  if (h->next) Page(h->next)->prev = h->prev;
  h->next = h->prev = 0;
}

// The page must be on no list. Both links are overwritten, since a page used for the first time
// has arbitrary bytes in its header.
void CHeapCommonBlock::PushFront(uint32_t* list, uint32_t link) {
  PageHeader* h = Page(link);
  h->prev = 0;
  h->next = *list;
  if (*list) Page(*list)->prev = link;
  *list = link;
}

void CHeapCommonBlock::InsertAfter(uint32_t at, uint32_t link) {
  PageHeader* a = Page(at);
  PageHeader* h = Page(link);
  h->prev = at;
  h->next = a->next;
  if (a->next) Page(a->next)->prev = link;
  a->next = link;
}

// Prefers the page returned last and returns 0 when none is left. The caller must fill in the
// header, which for an untouched page is still unwritten.
uint32_t CHeapCommonBlock::TakeFreePage() {
  uint32_t link = 0;
  if (m_freePageHead) {
    link = m_freePageHead;
    Unlink(&m_freePageHead, link);
  } else if (m_nextUntouched <= m_pageCount) {
    link = m_nextUntouched++;
  } else {
    return 0;
  }
  --m_freePages;
  return link;
}

void* CHeapCommonBlock::AllocateSlow(uint32_t size, bool fallback) {
  if (size > m_largestSize) return fallback ? MemAllocate(size) : nullptr;
  int cls = ClassOf(size);
  uint32_t link = m_partial[cls];
  if (!link) {
    link = TakeFreePage();
    if (!link) return fallback ? MemAllocate(size) : nullptr;
    PageHeader* h = Page(link);
    h->cls = int16_t(cls);
    h->used = 0;
    // The slots are handed out in address order; instead of linking them all
    // now, the first one carries a mark meaning "the rest of the page follows".
    uint32_t first = (link - 1) * m_pageSize + 16;
    // The offset counts from the page area: link 3 with 4096-byte pages gives 2 * 4096 + 16 =
    // 8208. The header keeps every slot above offset 0, so a firstFree of 0 can mean a full page.
    std::memcpy(m_pages + first, &kRestOfPage, 4);
    h->firstFree = first;
    PushFront(&m_partial[cls], link);
  }
  PageHeader* h = Page(link);
  uint32_t off = h->firstFree;
  // Must be read before the slot is returned, because the link lies in bytes the caller will
  // overwrite.
  h->firstFree = NextFreeSlot(link, off, cls);
  ++h->used;
  // A full page leaves the partial list, so the front page there always has a free slot.
  if (!h->firstFree) {
    Unlink(&m_partial[cls], link);
    PushFront(&m_full[cls], link);
  }
  return m_pages + off;
}

// With fallback on, a pointer outside the pool goes to MemFree, yet the result is still Outside.
// BadPointer means nothing was changed.
CHeapCommonBlock::FreeResult CHeapCommonBlock::FreeSlow(void* p, bool fallback) {
  if (!Contains(p)) {
    if (fallback) MemFree(p);
    return FreeResult::Outside;
  }
  uint32_t off = uint32_t(static_cast<uint8_t*>(p) - m_pages);
  uint32_t link, inPage;
  if (m_pageShift >= 0) {
    link = (off >> m_pageShift) + 1;
    inPage = off & (m_pageSize - 1);
  } else {
    link = off / m_pageSize + 1;
    inPage = off % m_pageSize;
  }
  // A page never handed out has no header yet, only what the memory held.
  if (link >= m_nextUntouched) return FreeResult::BadPointer;
  PageHeader* h = Page(link);
  if (!SlotValid(h, inPage)) return FreeResult::BadPointer;
  int cls = h->cls;

  // Taken before firstFree changes, as it tells which list the page is on now.
  bool wasFull = h->firstFree == 0;
  std::memcpy(m_pages + off, &h->firstFree, 4);
  h->firstFree = off;
  --h->used;
  if (h->used == 0) {
    // A page that holds a single slot goes straight from the full list to the free pages.
    Unlink(wasFull ? &m_full[cls] : &m_partial[cls], link);
    h->cls = -1;
    h->firstFree = 0;
    PushFront(&m_freePageHead, link);
    ++m_freePages;
  } else if (wasFull) {
    // The page now has just one free slot, so no page in the partial list is fuller and the front
    // is its place.
    Unlink(&m_full[cls], link);
    PushFront(&m_partial[cls], link);
  } else {
    // Keep the list fullest first so allocation fills the fullest pages.
    uint32_t at = h->next;
    // The next link is read before Unlink clears it. If the front page of 8, 8, 8, 3 used slots
    // drops to 7, it moves past both 8s and the list becomes 8, 8, 7, 3.
    if (at && Page(at)->used > h->used) {
      Unlink(&m_partial[cls], link);
      while (Page(at)->next && Page(Page(at)->next)->used > h->used) at = Page(at)->next;
      InsertAfter(at, link);
    }
  }
  return FreeResult::Freed;
}

// Answers from the page's class alone, without checking that p starts a slot or is allocated.
// Gives 0 outside the pool and for pages not in use.
uint32_t CHeapCommonBlock::SlotSizeOf(const void* p) const {
  if (!Contains(p)) return 0;
  uint32_t off = uint32_t(static_cast<const uint8_t*>(p) - m_pages);
  uint32_t link = off / m_pageSize + 1;
  if (link >= m_nextUntouched) return 0;
  const PageHeader* h = Page(link);
  return h->cls < 0 || h->cls >= m_classCount ? 0 : SlotSizeOfClass(h->cls);
}

bool CHeapCommonBlock::CheckList(const uint32_t* head, int cls, bool full, uint32_t* pagesSeen,
                                 std::string* why) const {
  uint32_t prev = 0;
  int lastUsed = 0x7fffffff;
  for (uint32_t link = *head; link; link = Page(link)->next) {
    if (link > m_pageCount || link >= m_nextUntouched)
      return Fail(why, "page link out of range in class " + std::to_string(cls));
    // The count runs on across all the class lists, so a loop in any of them ends here.
    if (++*pagesSeen > m_pageCount) return Fail(why, "page list loops");
    const PageHeader* h = Page(link);
    if (h->prev != prev) return Fail(why, "page back link broken");
    if (h->cls != cls) return Fail(why, "page in the wrong class list");
    uint32_t slots = SlotsPerPage(cls);
    uint32_t freeSlots = 0;
    for (uint32_t off = h->firstFree; off; ++freeSlots) {
      if (freeSlots > slots) return Fail(why, "free-slot list loops");
      // Wraps to a huge value when the offset lies below this page; the page test that follows
      // rejects it.
      uint32_t in = off - (link - 1) * m_pageSize;
      if (off / m_pageSize + 1 != link || in < 16 || (in - 16) % SlotSizeOfClass(cls) != 0)
        return Fail(why, "free slot outside its page");
      std::memcpy(&off, m_pages + off, 4);
      if (off == kRestOfPage) {
        // The break skips the loop's own increment, so the marked slot is counted here with those
        // after it: of 15 slots of 256 bytes, a mark at 784 is in slot 3 and adds 12.
        freeSlots += slots - (in - 16) / SlotSizeOfClass(cls);
        break;
      }
    }
    if (h->used + freeSlots != slots) return Fail(why, "used and free slots do not add up");
    if (full ? freeSlots != 0 : (freeSlots == 0 || h->used == 0))
      return Fail(why, "page in the wrong list for its fill");
    if (!full && h->used > lastUsed) return Fail(why, "pages with free slots not fullest first");
    lastUsed = h->used;
    prev = link;
  }
  return true;
}

bool CHeapCommonBlock::CheckInvariants(std::string* why) const {
  uint32_t seen = 0;
  for (int c = 0; c < m_classCount; ++c) {
    if (!CheckList(&m_partial[c], c, false, &seen, why)) return false;
    if (!CheckList(&m_full[c], c, true, &seen, why)) return false;
  }
  uint32_t listed = 0, prev = 0;
  for (uint32_t link = m_freePageHead; link; link = Page(link)->next) {
    if (link > m_pageCount || ++listed > m_pageCount) return Fail(why, "free-page list broken");
    const PageHeader* h = Page(link);
    if (h->prev != prev || h->cls != -1 || h->used != 0) return Fail(why, "free page not clean");
    prev = link;
  }
  // With 8 pages and a next untouched link of 4, three have been handed out and 8 + 1 - 4 = 5
  // remain.
  uint32_t untouched = m_pageCount + 1 - m_nextUntouched;
  if (listed + untouched != m_freePages) return Fail(why, "free page count wrong");
  if (seen + m_freePages != m_pageCount) return Fail(why, "pages lost from every list");
  return true;
}

// ---------------------------------------------------------------------------

namespace {
void* StandaloneAllocate(void*, size_t size) { return MemAllocate(size); }
void StandaloneRelease(void*, void* p) { MemFree(p); }
}  // namespace

bool CStandaloneCommonBlock::Create(const char* name, const CHeapCommonBlockParams& params) {
  // Replacing a live pool would lose the only pointer to it.
  if (m_pool) {
    plat::Log("CStandaloneCommonBlock: \"%s\" already created", name ? name : "");
    return false;
  }
  CommonBlockMemorySource source;
  source.allocate = StandaloneAllocate;
  source.release = StandaloneRelease;
  m_pool = CHeapCommonBlock::Create(name, params, source);
  if (!m_pool) plat::Log("CStandaloneCommonBlock: could not create \"%s\"", name ? name : "");
  return m_pool != nullptr;
}

// Fallback is off, so a size above the largest class or an exhausted pool gives null.
void* CStandaloneCommonBlock::Allocate(uint32_t size) {
  return m_pool ? m_pool->Allocate(size, false) : nullptr;
}

// Null and pointers outside the pool are ignored without a message; only a bad pointer inside it
// is logged.
void CStandaloneCommonBlock::Free(void* p) {
  if (!m_pool || !p) return;
  if (m_pool->Free(p, false) == CHeapCommonBlock::FreeResult::BadPointer)
    plat::Log("CStandaloneCommonBlock: \"%s\" refused a free of %p (not an allocated slot)",
              m_pool->GetName(), p);
}

bool CStandaloneCommonBlock::Contains(const void* p) const { return m_pool && m_pool->Contains(p); }

// Ends the life of every slot still handed out. Clearing the pointer makes a second call harmless
// and lets Create be used again.
void CStandaloneCommonBlock::Destroy() {
  if (!m_pool) return;
  m_pool->Destroy();
  m_pool = nullptr;
}
