#pragma once
// A node's or a group's list of conditions (not owned: the conditions live
// with their tree).
#include <cstddef>
#include <cstdint>
#include <vector>

struct ActionContext;
class Condition;

class ConditionList {
 public:
  int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
  // Null when i is out of range.
  Condition* Get(int32_t i) const {
    return i >= 0 && i < Count() ? m_items[static_cast<size_t>(i)] : nullptr;
  }
  void Reserve(int32_t n) {
    if (n > 0) m_items.reserve(static_cast<size_t>(n));
  }
  void Append(Condition* c) { m_items.push_back(c); }
  void Clear() { m_items.clear(); }
  // Stands in for the list evaluation with its NOT and OR operators: every
  // condition must pass.
  bool Evaluate(ActionContext* context) const;

 private:
  std::vector<Condition*> m_items;
};
