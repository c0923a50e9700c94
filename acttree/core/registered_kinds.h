#pragma once
// The classes of the kinds in the kind table.
#include "acttree/core/hash_id.h"
#include "acttree/core/kind_table.h"

// Heap form: a zero-filled image of the kind's size; placement form: a view
// of a stored image.
template <class ImageT>
class ConditionOf : public Condition {
 public:
  ConditionOf() : Condition(new uint8_t[sizeof(ImageT)](), sizeof(ImageT), true) {}
  explicit ConditionOf(uint8_t* image) : Condition(image, sizeof(ImageT), false) {}
};

class ConditionNOT : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return true; }
  int GetOperator() const override { return 1; }
};

class ConditionOR : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return true; }
  int GetOperator() const override { return 2; }
};

class ConditionFalse : public ConditionOf<ConditionBaseImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return false; }
};

class ConditionPrint : public ConditionOf<ConditionPrintImage> {
 public:
  using ConditionOf::ConditionOf;
  bool Evaluate(ActionContext*) override { return true; }
  HashID TextKey() const { return Image().Get<uint32_t>(offsetof(ConditionPrintImage, text)); }
};

// Plays a node named by path next. Until the node-reference tracks land it
// runs as the base track (it ends at its first update).
class SequenceTrack : public Track {
 public:
  SequenceTrack() : Track(sizeof(SequenceTrackImage)) {}
  const char* PathText() const {
    return TextField(offsetof(SequenceTrackImage, reference.pathText));
  }
};
