#pragma once
// Swaps one service for the length of a test and puts the one before back.
//
//   FakeCamera camera;                                 // derives from CameraService
//   ScopedService<CameraService> guard{&camera};       // the test's answers
//   ScopedService<CameraService> none;                 // the neutral answers
//   ScopedProvider<CameraService, CameraProvider> cam; // the real provider
#include "services/service_slot.h"

template <class Service>
class ScopedService {
 public:
  explicit ScopedService(Service* provider = nullptr) : saved_(&ServiceSlot<Service>::Get()) {
    ServiceSlot<Service>::Set(provider);
  }
  ~ScopedService() { ServiceSlot<Service>::Set(saved_); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

 private:
  Service* saved_;
};

// A provider of the test's own, registered while it lives. A provider that
// holds its subsystem's state has it adopted too, so each test starts from
// fresh state.
template <class Service, class Provider>
class ScopedProvider {
 public:
  ScopedProvider() {
    if constexpr (requires(Provider & p) { p.AdoptState(); }) provider_.AdoptState();
  }
  Provider& operator*() { return provider_; }
  Provider* operator->() { return &provider_; }

 private:
  Provider provider_;
  ScopedService<Service> guard_{&provider_};
};
