#pragma once
// A subsystem's state, held by its provider. The registration adopts the
// state of the providers it makes, so a reset, which registers again, starts
// the subsystem from a fresh object instead of clearing fields one by one.
//
// The holder adopted last and still alive is read: a test's own provider
// adopts its state for the test's length, and the one before is read again
// when it goes, in whatever order holders go. A provider that is never
// adopted (a fake beside the registration) answers from the adopted state.
// With none adopted (a test of one folder that registers nothing) a spare
// kept here stands in.
#include <new>

template <class State>
class ProviderState {
 public:
  ProviderState() = default;
  ~ProviderState() { Unlink(); }
  ProviderState(const ProviderState&) = delete;
  ProviderState& operator=(const ProviderState&) = delete;

  // From now on the subsystem reads this holder's state.
  void Adopt() {
    Unlink();
    previous_ = last_;
    if (last_) last_->next_ = this;
    last_ = this;
    adopted_ = true;
  }
  static State& Current() { return last_ ? last_->value_ : Spare(); }
  // With no holder adopted, the spare starts afresh: a test of one folder
  // resets between tests as the registration would.
  static void ResetUnadopted() {
    if (last_) return;
    State& spare = Spare();
    spare.~State();
    new (&spare) State();
  }

 private:
  void Unlink() {
    if (!adopted_) return;
    if (previous_) previous_->next_ = next_;
    if (next_)
      next_->previous_ = previous_;
    else
      last_ = previous_;
    previous_ = next_ = nullptr;
    adopted_ = false;
  }
  static State& Spare() {
    static State spare;
    return spare;
  }

  State value_{};
  ProviderState* previous_ = nullptr;
  ProviderState* next_ = nullptr;
  bool adopted_ = false;
  static inline ProviderState* last_ = nullptr;
};
