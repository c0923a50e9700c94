#pragma once
// A node's or a group's list of conditions (not owned: the conditions live
// with their tree). Element 0 is held inline, the rest in an array that grows
// through 2, 4, 6, 12, 35 and then doubles.
#include <cstddef>
#include <cstdint>

struct ActionContext;
class Condition;

// A kind of condition that passes exactly when the flag its image names (an
// int32 at `indexOffset`, read at each test) is set in the table `table`
// gives for the context; without a table it fails. A plain list made only of
// one such kind asks for the table once and reads the flags itself.
struct ConditionFlagTest {
  const int32_t* (*table)(ActionContext* context) = nullptr;
  int32_t count = 0;
  uint32_t indexOffset = 0;
};
// Names the kinds that are flag tests (null for any other); lists appended
// from then on use it. The function must not change what it answers.
using ConditionFlagTestOf = const ConditionFlagTest* (*)(const Condition* c);
void SetConditionFlagTestOf(ConditionFlagTestOf fn);

// Moves on whenever any tree's shape changes: a list of children or of
// conditions gains, loses or clears a member, or a node goes away. A form
// cached from a tree stays right while the stamp it was made under holds.
uint64_t ActionTreeShapeStamp();
void ActionTreeShapeChanged();

class ConditionList {
 public:
  ConditionList() = default;
  ~ConditionList() { Clear(); }
  ConditionList(const ConditionList&) = delete;
  ConditionList& operator=(const ConditionList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(m_count); }
  uint32_t Capacity() const { return m_capacity; }
  // Null when i is out of range.
  Condition* Get(int32_t i) const;
  // Room for n elements: n - 1 entries of the rest array.
  void Reserve(int32_t n);
  void Append(Condition* c);
  void Clear();
  // The and-ed list with its NOT and OR markers; an empty list passes.
  bool Evaluate(ActionContext* context) const;
  // The flag test every member (holes aside) is, when Evaluate gives what
  // all of them together give; null otherwise, and for a list of holes only.
  const ConditionFlagTest* FlagTestOfAll() const {
    return m_flagTest && m_onlyFlagTests && (m_plain || m_count == 1) ? m_flagTest : nullptr;
  }

  static uint32_t NextCapacity(uint32_t capacity);

 private:
  void Grow();
  void ReserveRest(uint32_t entries);

  Condition* m_first = nullptr;
  Condition** m_rest = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
  // No NOT or OR markers: the list is a plain and, stopping at the first no.
  bool m_plain = true;
  // Every member so far is a hole or a flag test of the kind m_flagTest.
  bool m_onlyFlagTests = true;
  const ConditionFlagTest* m_flagTest = nullptr;
};

// Comparison codes: 0 equal, 1 not equal, 2 less, 3 greater, 4 less or
// equal, 5 greater or equal; any other code compares false. Floats are equal
// within 0.00001.
bool CompareFloatsByOperator(float a, float b, int32_t op);
bool CompareIntsByOperator(int32_t a, int32_t b, int32_t op);
