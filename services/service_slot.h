#pragma once
// The slot every service lives in. A service is how code asks a subsystem
// that sits above it: an abstract class in this folder whose own bodies are
// the neutral answers, the null implementation that stands in while the
// subsystem is unbuilt. The provider derives from it in its own folder and
// app/services.cpp registers it, once, in layer order; tests swap one with
// ScopedService (tests/support/scoped_service.h).
//
// The slot starts on the null instance, made at compile time, so a question
// asked before registration (a static constructor, a test that registers
// nothing) gets the neutral answer rather than a null pointer.
template <class Service>
class ServiceSlot {
 public:
  static Service& Get() { return *current_; }
  // Null puts the neutral answers back.
  static void Set(Service* provider) { current_ = provider ? provider : &null_; }
  static bool HasProvider() { return current_ != &null_; }

 private:
  static constinit inline Service null_{};
  static constinit inline Service* current_ = &null_;
};
