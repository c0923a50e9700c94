#pragma once
// Small fixed-size objects handed out from blocks, so that building and
// discarding shader passes never touches the heap once the pool has grown.
// Objects are constructed empty when their block is made and destroyed only
// with the whole pool; each new block is twice the size of the last.
#include <cstdint>
#include <cstring>

template <class T>
class NiD3DObjectPool {
 public:
  explicit NiD3DObjectPool(uint32_t initialBlockSize)
      : m_uiNextBlockSize(initialBlockSize ? initialBlockSize : 1),
        m_uiInitialBlockSize(m_uiNextBlockSize) {}
  ~NiD3DObjectPool() {
    m_uiFreeCount = 0;
    while (m_pkBlocks) {
      Block* older = m_pkBlocks->m_pkNext;
      delete[] m_pkBlocks->m_pkObjects;
      delete m_pkBlocks;
      m_pkBlocks = older;
    }
    delete[] m_ppkFree;
  }
  NiD3DObjectPool(const NiD3DObjectPool&) = delete;
  NiD3DObjectPool& operator=(const NiD3DObjectPool&) = delete;

  T* Take() {
    if (m_uiFreeCount == 0) {
      auto* block = new Block;
      block->m_uiCount = m_uiNextBlockSize;
      block->m_pkObjects = new T[m_uiNextBlockSize];
      block->m_pkNext = m_pkBlocks;
      m_pkBlocks = block;
      for (uint32_t i = 0; i < block->m_uiCount; ++i) Append(&block->m_pkObjects[i]);
      // Doubling stops short of wrapping; a pool that large is a leak anyway.
      if (m_uiNextBlockSize < 0x80000000u) m_uiNextBlockSize *= 2;
    }
    T* taken = m_ppkFree[0];
    m_ppkFree[0] = m_ppkFree[--m_uiFreeCount];
    return taken;
  }

  // An object already waiting in the pool is not listed twice.
  void GiveBack(T* object) {
    if (!object) return;
    for (uint32_t i = 0; i < m_uiFreeCount; ++i)
      if (m_ppkFree[i] == object) return;
    Append(object);
  }

  uint32_t GetFreeCount() const { return m_uiFreeCount; }
  uint32_t GetNextBlockSize() const { return m_uiNextBlockSize; }
  uint32_t GetInitialBlockSize() const { return m_uiInitialBlockSize; }
  uint32_t GetBlockCount() const {
    uint32_t count = 0;
    for (const Block* b = m_pkBlocks; b; b = b->m_pkNext) ++count;
    return count;
  }

 private:
  struct Block {
    T* m_pkObjects = nullptr;
    uint32_t m_uiCount = 0;
    Block* m_pkNext = nullptr;
  };

  void Append(T* object) {
    if (m_uiFreeCount == m_uiFreeCapacity) {
      const uint32_t capacity = m_uiFreeCapacity ? m_uiFreeCapacity * 2 : 1;
      T** grown = new T*[capacity];
      if (m_uiFreeCount) std::memcpy(grown, m_ppkFree, m_uiFreeCount * sizeof(T*));
      delete[] m_ppkFree;
      m_ppkFree = grown;
      m_uiFreeCapacity = capacity;
    }
    m_ppkFree[m_uiFreeCount++] = object;
  }

  T** m_ppkFree = nullptr;
  uint32_t m_uiFreeCapacity = 0;
  uint32_t m_uiFreeCount = 0;
  Block* m_pkBlocks = nullptr;
  uint32_t m_uiNextBlockSize;
  uint32_t m_uiInitialBlockSize;
};
