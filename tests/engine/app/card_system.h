#pragma once
// A recording graphics system with one card or two, for the tests of
// renderer creation and of the device dialog.
#include <memory>
#include <string>

#include "platform/gpu.h"

namespace card_test {

// A recording system whose card also draws into 16-bit targets; with a
// second adapter, one that stands on the first under another name (the
// performance tool's, unless told), and that may show no desktop, so it
// cannot draw into a window.
class CardSystem final : public plat::gpu::System {
 public:
  explicit CardSystem(bool secondAdapter, std::string secondName = "NVIDIA NVPerfHUD",
                      bool secondWindowed = true)
      : inner_(plat::gpu::CreateRecordingSystem()),
        adapters_(secondAdapter ? 2 : 1),
        secondName_(std::move(secondName)),
        secondWindowed_(secondWindowed) {}
  const char* Name() const override { return inner_->Name(); }
  uint32_t AdapterCount() const override { return adapters_; }
  plat::gpu::Result GetAdapterInfo(uint32_t a, plat::gpu::AdapterInfo* out) const override {
    if (a >= adapters_) return plat::gpu::Result::kInvalidCall;
    const plat::gpu::Result r = inner_->GetAdapterInfo(0, out);
    if (a == 1 && out) out->description = secondName_;
    return r;
  }
  uint32_t ModeCount(uint32_t a, plat::gpu::Format f) const override {
    return a < adapters_ ? inner_->ModeCount(0, f) : 0;
  }
  plat::gpu::Result GetMode(uint32_t a, plat::gpu::Format f, uint32_t i,
                            plat::gpu::DisplayMode* out) const override {
    return inner_->GetMode(Map(a), f, i, out);
  }
  plat::gpu::Result CurrentMode(uint32_t a, plat::gpu::DisplayMode* out) const override {
    const plat::gpu::Result r = inner_->CurrentMode(Map(a), out);
    // A desktop format no mode offers: nothing draws into a window there.
    if (a == 1 && !secondWindowed_ && out) out->format = plat::gpu::fmt::kL8;
    return r;
  }
  plat::gpu::Result GetDeviceCaps(uint32_t a, plat::gpu::DeviceKind k,
                                  plat::gpu::Caps* out) const override {
    return inner_->GetDeviceCaps(Map(a), k, out);
  }
  plat::gpu::Result CheckFormat(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::Format d,
                                plat::gpu::ResourceKind w, plat::gpu::Format f) const override {
    if (w == plat::gpu::ResourceKind::kRenderTarget && f == plat::gpu::fmt::kR5G6B5 &&
        a < adapters_)
      return plat::gpu::Result::kOk;
    return inner_->CheckFormat(Map(a), k, d, w, f);
  }
  plat::gpu::Result CheckDepthStencilMatch(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::Format d,
                                           plat::gpu::Format t,
                                           plat::gpu::Format z) const override {
    return inner_->CheckDepthStencilMatch(Map(a), k, d, t, z);
  }
  plat::gpu::Result CheckMultiSample(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::Format f,
                                     bool w, uint32_t s, uint32_t* q) const override {
    return inner_->CheckMultiSample(Map(a), k, f, w, s, q);
  }
  plat::gpu::Result CreateDevice(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::VertexProcessing p,
                                 const plat::gpu::PresentParams& params,
                                 std::unique_ptr<plat::gpu::Device>* out) override {
    return inner_->CreateDevice(Map(a), k, p, params, out);
  }

 private:
  uint32_t Map(uint32_t a) const { return a == 1 && adapters_ == 2 ? 0 : a; }
  std::unique_ptr<plat::gpu::System> inner_;
  uint32_t adapters_;
  std::string secondName_;
  bool secondWindowed_;
};

}  // namespace card_test
