#pragma once
// The radar's kept answers: while the player and the camera stand still the
// radar asks the same questions frame after frame, so the last few answers
// are kept, the oldest given up first.

namespace radar_kept {

template <class Entry, int N>
struct Ring {
  Entry entries[N];
  int next = 0;

  // The slot the next answer goes in.
  Entry& Oldest() {
    Entry& e = entries[next];
    next = (next + 1) % N;
    return e;
  }

  // Never destroyed: a draw at exit must not meet a torn-down ring.
  static Ring& Shared() {
    static Ring* ring = new Ring();
    return *ring;
  }
};

}  // namespace radar_kept
