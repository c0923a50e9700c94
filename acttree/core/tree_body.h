#pragma once
// The body of a loaded tree file as the live tree sees it. Slots inside the
// body's object images hold 32-bit values, never addresses: a text slot holds
// the text's body offset + 1 and a condition-list slot the list's index + 1
// (0 = none in both), resolved here with every bound checked.
#include <cstdint>

class ConditionList;

class TreeBody {
 public:
  TreeBody() = default;
  TreeBody(uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

  uint8_t* Data() const { return m_data; }
  uint32_t Size() const { return m_size; }
  bool Holds(uint32_t offset, uint32_t bytes) const {
    return offset <= m_size && bytes <= m_size - offset;
  }
  // The zero-terminated text a text slot names; null for 0 or a value that
  // does not name a terminated text inside the body.
  const char* Text(uint32_t slot) const;
  // Body offset of a text; +1 makes the slot value.
  static uint32_t TextSlot(uint32_t bodyOffset) { return bodyOffset + 1; }

  // Shared condition lists made from the file's list groups.
  void SetConditionLists(ConditionList* lists, uint32_t count) {
    m_lists = lists;
    m_listCount = count;
  }
  ConditionList* ConditionListAt(uint32_t slot) const;
  uint32_t ConditionListCount() const { return m_listCount; }

 private:
  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
  ConditionList* m_lists = nullptr;
  uint32_t m_listCount = 0;
};

// A stored track template: its place in a tree body.
struct TrackTemplate {
  const TreeBody* body = nullptr;
  uint32_t offset = 0;
  const uint8_t* Bytes() const { return body ? body->Data() + offset : nullptr; }
};
