#pragma once
// What tests set and read on the recording run-time (platform/gpu_runtime.h):
// the machine it pretends to be (adapters, outputs, which device kinds can be
// made, libraries or entry points that are missing), and each device's
// record of calls. Objects of another back end give empty answers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu_runtime.h"

namespace plat::gpu::rt::record {

struct OutputSetup {
  std::string name = "Recording output";
  bool descFails = false;
  // The formats that offer modes (each the same four sizes at 60 Hz).
  std::vector<Format> modeFormats = {28, 29};
  // What listing a format's modes answers when it fails (kOk: it works).
  Status listResult = Status::kOk;
};
struct AdapterSetup {
  std::string description = "Recording adapter";
  bool descFails = false;
  bool hardware = true;  // a hardware device can be made on it
  std::vector<OutputSetup> outputs = {OutputSetup{}};
};

// The machine: one adapter with one output unless set; the reference
// rasteriser is there unless taken away. Reset brings all defaults back.
void SetAdapters(const std::vector<AdapterSetup>& adapters);
void SetReferenceAvailable(bool available);
// What EnumAdapters answers after the last adapter (kNotFound normally).
void SetAdapterListEnd(Status end);
void SetLibraryMissing(const std::string& name, bool missing);
void SetEntryMissing(const std::string& entry, bool missing);
void Reset();

// The device's calls since creation, one line each ("<call> invalid" for a
// refused one), their counts by name, and its live buffers, textures and
// views.
std::string CallText(const Device& device);
uint64_t CallCount(const Device& device, const std::string& call);
uint64_t TotalCalls(const Device& device);
uint64_t RefusedCalls(const Device& device);
uint32_t LiveObjects(const Device& device);
// State objects the device made: a repeated description makes none.
uint32_t StateObjectsMade(const Device& device);
// Draws the device accepted.
uint64_t DrawCount(const Device& device);
// Whether devices made from now on keep their call text (on by default);
// off, they only count (a long run keeps no text nobody reads).
void SetCallTextKept(bool kept);
// Removes the device: later presents and the removal reason say `reason`.
void RemoveDevice(Device& device, Status reason);

// A swap chain that reports its window hidden while `occluded`.
void SetOccluded(SwapChain& chain, bool occluded);
uint32_t PresentCount(const SwapChain& chain);

// A subresource's bytes as the device keeps them; the last clear of a view.
std::vector<uint8_t> SubresourceBytes(const Resource& resource, uint32_t subresource);

}  // namespace plat::gpu::rt::record
