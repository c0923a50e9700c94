#pragma once
// Declares a condition kind's class: defaults in the heap constructor, the
// placement constructor over a stored image, and its test.
// (Used inside headers that registered_kinds.h includes after ConditionOf.)
#define ACT_KIND_CONDITION(cls, image)                     \
  class cls : public ConditionOf<image> {                  \
   public:                                                 \
    cls();                                                 \
    explicit cls(uint8_t* stored) : ConditionOf(stored) {} \
    bool Evaluate(ActionContext* context) override;        \
  };
