#pragma once
// Small-object pools: fixed-size pages, each page cut into slots of one size
// class. Used inside a heap (first choice for small requests) and stand-alone
// for the script VM.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct CHeapCommonBlockParams {
  uint32_t pageSize;      // bytes per page, page header included
  uint32_t totalSize;     // bytes of pages
  uint32_t smallestSize;  // slot size of class 0
  uint32_t largestSize;   // slot size of the last class
  uint32_t granularity;   // step between classes
};

// Where a pool takes its own memory (the pool object, its class tables and
// its pages) and gives it back.
struct CommonBlockMemorySource {
  void* (*allocate)(void* context, size_t size) = nullptr;
  void (*release)(void* context, void* p) = nullptr;
  void* context = nullptr;
};

class CHeapCommonBlock {
 public:
  enum class FreeResult { Freed, Outside, BadPointer };

  static bool ParamsValid(const CHeapCommonBlockParams& params);
  // Bytes of the class tables plus the page area.
  static size_t MemoryNeeded(const CHeapCommonBlockParams& params);

  // Null when the params are unusable or the source has no memory.
  static CHeapCommonBlock* Create(const char* name, const CHeapCommonBlockParams& params,
                                  const CommonBlockMemorySource& source);
  // Gives the pages and the pool object back to the source.
  void Destroy();

  // Sizes above the largest class (or a pool with no page left) go to
  // MemAllocate when `fallback` is set; otherwise null.
  [[gnu::always_inline]] void* Allocate(uint32_t size, bool fallback) {
    if (void* p = AllocateFast(size)) return p;
    return AllocateSlow(size, fallback);
  }
  // A slot from the class's first page when it stays partly free, else null
  // (Allocate then takes the long way). Calls nothing.
  [[gnu::always_inline]] void* AllocateFast(uint32_t size) {
    if (size <= m_largestSize) {
      int cls = ClassOf(size);
      if (uint32_t link = m_partial[cls]) {
        PageHeader* h = Page(link);
        uint32_t off = h->firstFree;
        uint32_t next = NextFreeSlot(link, off, cls);
        if (next) {
          h->firstFree = next;
          ++h->used;
          return m_pages + off;
        }
      }
    }
    return nullptr;
  }
  // Pointers outside the page area go to MemFree when `fallback` is set.
  FreeResult Free(void* p, bool fallback) {
    return Contains(p) ? FreeContained(p) : FreeSlow(p, fallback);
  }
  // Free for a pointer inside the page area.
  [[gnu::always_inline]] FreeResult FreeContained(void* p) {
    if (FreeFast(p)) return FreeResult::Freed;
    return FreeSlow(p, false);
  }
  // Frees a checked slot of the page area whose page keeps its place in its
  // class's list; false (nothing changed) for anything else. Calls nothing.
  [[gnu::always_inline]] bool FreeFast(void* p) {
    if (!Contains(p) || m_pageShift < 0) return false;
    uint32_t off = uint32_t(static_cast<uint8_t*>(p) - m_pages);
    uint32_t inPage = off & (m_pageSize - 1);
    if ((off >> m_pageShift) + 1 >= m_nextUntouched) return false;
    auto* h = reinterpret_cast<PageHeader*>(m_pages + (off - inPage));
    if (!SlotValid(h, inPage) || h->firstFree == 0 || h->used <= 1 ||
        (h->next && Page(h->next)->used >= h->used))
      return false;
    std::memcpy(m_pages + off, &h->firstFree, 4);
    h->firstFree = off;
    --h->used;
    return true;
  }
  bool Contains(const void* p) const {
    auto* b = static_cast<const uint8_t*>(p);
    return m_pages && b >= m_pages && b < m_pages + m_areaSize;
  }

  const uint8_t* GetPages() const { return m_pages; }
  uint32_t GetAreaSize() const { return m_areaSize; }
  const char* GetName() const { return m_name; }
  uint32_t GetFreePageCount() const { return m_freePages; }
  uint32_t GetPageCount() const { return m_pageCount; }
  uint32_t GetPageSize() const { return m_pageSize; }
  uint32_t GetSmallestSize() const { return m_smallestSize; }
  uint32_t GetLargestSize() const { return m_largestSize; }
  int GetClassCount() const { return m_classCount; }
  uint32_t SlotSizeOfClass(int cls) const { return m_smallestSize + uint32_t(cls) * m_granularity; }
  int ClassOf(uint32_t size) const {
    if (m_smallestSteps >= 0) {
      // The smallest size is a whole number of steps: count steps and take
      // those below it off.
      int cls = int((size + m_granularity - 1) >> m_granularityShift) - m_smallestSteps;
      return cls > 0 ? cls : 0;
    }
    if (m_granularityShift >= 0) {
      uint32_t rounded = (size + m_granularity - 1) & ~(m_granularity - 1);
      if (rounded <= m_smallestSize) return 0;
      return int((rounded - m_smallestSize + m_granularity - 1) >> m_granularityShift);
    }
    return ClassOfSlow(size);
  }
  // Slot size of the slot holding `p` (which must be allocated), or 0.
  uint32_t SlotSizeOf(const void* p) const;
  // Page lists consistent, slot counts match, pages with free slots ordered
  // fullest first. Fills `why` on failure.
  bool CheckInvariants(std::string* why = nullptr) const;

 private:
  // 16 bytes at the start of each page. Page links are page number + 1 and
  // slot links byte offsets from the page area, so 0 means none.
  struct PageHeader {
    uint32_t next;
    uint32_t prev;
    uint32_t firstFree;
    uint16_t used;
    int16_t cls;
  };
  static_assert(sizeof(PageHeader) == 16, "page header is 16 bytes");

  CHeapCommonBlock() = default;
  int ClassOfSlow(uint32_t size) const;
  void* AllocateSlow(uint32_t size, bool fallback);
  FreeResult FreeSlow(void* p, bool fallback);
  // Slot link of a never-used slot: it and every slot after it in its page are free.
  static constexpr uint32_t kRestOfPage = 1;
  // The free slot after `off` in page `link` (marking the one after it when
  // the page's tail was never linked), or 0 when `off` is the page's last.
  uint32_t NextFreeSlot(uint32_t link, uint32_t off, int cls) {
    uint32_t next;
    std::memcpy(&next, m_pages + off, 4);
    if (next != kRestOfPage) return next;
    uint32_t slot = SlotSizeOfClass(cls);
    next = off + slot;
    if (next + slot > link * m_pageSize) return 0;
    std::memcpy(m_pages + next, &kRestOfPage, 4);
    return next;
  }
  // `inPage` is the start of an allocated slot of page `h`, whole inside it.
  bool SlotValid(const PageHeader* h, uint32_t inPage) const {
    if (h->cls < 0 || h->cls >= m_classCount || h->used == 0) return false;
    uint32_t slot = SlotSizeOfClass(h->cls);
    if (inPage < 16 || inPage + slot > m_pageSize) return false;
    return SlotIndex(inPage - 16, slot) * slot == inPage - 16;
  }
  // offset / slot as a multiply by ceil(2^32 / slot), exact for offsets below
  // 64 KB; the factors (slot sizes are multiples of 4) are filled on first use.
  static inline std::atomic<uint32_t> s_slotReciprocal[0x10000 / 4];
  static uint32_t SlotIndex(uint32_t offset, uint32_t slot) {
    std::atomic<uint32_t>& entry = s_slotReciprocal[slot >> 2];
    uint32_t m = entry.load(std::memory_order_relaxed);
    if (m == 0) {
      m = 0xffffffffu / slot + 1;
      entry.store(m, std::memory_order_relaxed);
    }
    return uint32_t((uint64_t(offset) * m) >> 32);
  }
  PageHeader* Page(uint32_t link) const {
    return reinterpret_cast<PageHeader*>(m_pages + size_t(link - 1) * m_pageSize);
  }
  uint32_t SlotsPerPage(int cls) const { return (m_pageSize - 16) / SlotSizeOfClass(cls); }
  uint32_t TakeFreePage();
  void Unlink(uint32_t* list, uint32_t link);
  void PushFront(uint32_t* list, uint32_t link);
  void InsertAfter(uint32_t at, uint32_t link);
  bool CheckList(const uint32_t* head, int cls, bool full, uint32_t* pagesSeen,
                 std::string* why) const;

  uint8_t* m_pages = nullptr;     // page area
  uint32_t* m_partial = nullptr;  // per class: pages with free slots
  uint32_t* m_full = nullptr;     // per class: full pages
  uint32_t m_freePageHead = 0;    // returned pages, in front of the untouched ones
  uint32_t m_nextUntouched = 1;   // pages from here on were never handed out
  const char* m_name = "";
  uint32_t m_freePages = 0;
  uint32_t m_pageSize = 0;
  uint32_t m_areaSize = 0;
  uint32_t m_pageCount = 0;
  uint32_t m_smallestSize = 0;
  uint32_t m_largestSize = 0;
  uint32_t m_granularity = 0;
  int16_t m_classCount = 0;  // at most 16,385: 4-byte slots in a 64 KB page
  // log2 of the page size and of the granularity when they are powers of
  // two (the usual case), else -1: the hot paths shift instead of dividing.
  int8_t m_pageShift = -1;
  int8_t m_granularityShift = -1;
  // The smallest slot size in granularity steps, when it is whole; else -1.
  int32_t m_smallestSteps = -1;
  void* m_memory = nullptr;
  CommonBlockMemorySource m_source;
};

// A pool with no heap and no lock around it; main thread only.
class CStandaloneCommonBlock {
 public:
  // Memory comes from MemAllocate under the tag in force.
  bool Create(const char* name, const CHeapCommonBlockParams& params);
  bool IsCreated() const { return m_pool != nullptr; }
  void* Allocate(uint32_t size);  // slot or null, no fallback
  void Free(void* p);             // pointers outside the page area are ignored
  bool Contains(const void* p) const;
  void Destroy();
  CHeapCommonBlock* GetPool() const { return m_pool; }

 private:
  CHeapCommonBlock* m_pool = nullptr;
};
