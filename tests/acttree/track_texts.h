#pragma once
// A tree body of texts for the tracks' text fields.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "acttree/core/track.h"
#include "acttree/core/tree_body.h"

class Texts {
 public:
  explicit Texts(std::initializer_list<const char*> texts) : bytes_{0} {
    for (const char* t : texts) {
      slots_.push_back(TreeBody::TextSlot(static_cast<uint32_t>(bytes_.size())));
      bytes_.insert(bytes_.end(), t, t + std::strlen(t) + 1);
    }
    body_ = std::make_unique<TreeBody>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
  }
  // Sets the field at `offset` to text `i`.
  void Bind(Track& t, uint32_t offset, int i) const {
    t.SetTemplate(TrackTemplate{body_.get(), 0});
    t.Image().Set<uint32_t>(offset, slots_[static_cast<size_t>(i)]);
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> slots_;
  std::unique_ptr<TreeBody> body_;
};
