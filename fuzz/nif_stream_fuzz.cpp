// The scene-file reader over arbitrary bytes. A loaded graph is saved, read
// back and saved again: the two saves must be the same bytes. Every engine
// block is its own system allocation, so the sanitizer sees each one.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/animation/ni_blend_accum_transform_interpolator.h"
#include "engine/animation/ni_blend_interpolator.h"
#include "engine/animation/ni_bone_lod_controller.h"
#include "engine/animation/ni_bspline_interpolators.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_extra_data_controllers.h"
#include "engine/animation/ni_geom_morpher_controller.h"
#include "engine/animation/ni_property_controllers.h"
#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/animation/ni_look_at_interpolator.h"
#include "engine/animation/ni_path_controllers.h"
#include "engine/animation/ni_path_interpolator.h"
#include "engine/animation/ni_text_keys.h"
#include "engine/animation/ni_transform_controller.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_viewer_strings.h"
#include "fuzz/nif_fuzz_node.h"
#include "platform/log.h"

namespace {

// Passes the engine's memory requests straight to the C library. Blocks from posix_memalign may go
// to both free and realloc, so the three calls can share a block. The tracking and checking hooks
// keep no records.
class SystemAllocator : public NiAllocator {
 public:
  void* Allocate(size_t& size, size_t& alignment, NiMemEventType, bool, const char*, unsigned,
                 const char*) override {
    // posix_memalign rejects alignments smaller than a pointer, so small requests are raised: 4
    // becomes 16, while 32 stays. The parameter is a reference, so the caller sees the raised
    // value.
    if (alignment < 16) alignment = 16;
    void* p = nullptr;
    // A request for zero bytes gets one byte, so success gives a real pointer that can be freed,
    // and null means failure.
    return posix_memalign(&p, alignment, size ? size : 1) == 0 ? p : nullptr;
  }
  void Deallocate(void* block, NiMemEventType, size_t) override { std::free(block); }
  void* Reallocate(void* block, size_t& size, size_t&, NiMemEventType, bool, size_t, const char*,
                   unsigned, const char*) override {
    return std::realloc(block, size);
  }
  bool TrackAllocate(const void*, size_t, NiMemEventType, const char*, unsigned,
                     const char*) override {
    return false;
  }
  bool TrackDeallocate(const void*, NiMemEventType) override { return false; }
  void Initialize() override {}
  void Shutdown() override {}
  bool VerifyAddress(const void*) override { return true; }
};

NiObject* CreateController() { return new NiTimeController; }

// Inserts the non-null objects of one stream into a new one, in index order, and saves that. Both
// saves go through here, so they order objects by the same rule. After a successful save the
// caller must release the buffer with NiMemFree.
bool SaveAll(NiStream& from, uint8_t*& buffer, uint32_t& size) {
  NiStream out;
  for (uint32_t i = 0; i < from.GetObjectCount(); ++i)
    if (NiObject* o = from.GetObjectAt(i)) out.InsertObject(o);
  return out.SaveToBuffer(buffer, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    // Static because the engine goes on allocating through this object after the lambda returns.
    static SystemAllocator allocator;
    static NiInitOptions options;
    options.allocator = &allocator;
    // The allocator must already be in the options here, and the loaders are registered only once
    // the engine is up.
    NiInit(&options);
    NiStream::RegisterLoader("FuzzNode", &FuzzNode::CreateObject);
    NiStream::RegisterLoader("NiTimeController", &CreateController);
    NiRegisterKeyDataLoaders();
    NiRegisterKeyInterpolatorLoaders();
    NiRegisterTransformInterpolatorLoader();
    NiRegisterBlendInterpolatorLoaders();
    NiRegisterBlendAccumTransformInterpolatorLoader();
    NiRegisterTransformControllerLoaders();
    NiRegisterTextKeyLoaders();
    NiRegisterControllerSequenceLoaders();
    NiRegisterPropertyControllerLoaders();
    NiRegisterExtraDataControllerLoaders();
    NiRegisterBoneLODControllerLoader();
    NiRegisterPathInterpolatorLoader();
    NiRegisterLookAtInterpolatorLoader();
    NiRegisterPathControllerLoaders();
    NiRegisterMorphLoaders();
    NiRegisterBSplineLoaders();
    NiShadowManager::Initialize();
    return true;
  }();
  (void)once;
  // The reader takes a 32-bit size, so the cast below would cut a larger one short.
  if (size > 0xFFFFFFFFu) return 0;

  NiStream in;
  if (in.LoadFromBuffer(data, static_cast<uint32_t>(size))) {
    for (uint32_t i = 0; i < in.GetObjectCount(); ++i)
      if (NiObject* o = in.GetObjectAt(i)) {
        NiViewerStringsArray lines;
        o->AddDescriptionStrings(&lines);
        // The clone is released at the end of each round and never joins the stream, so it is not
        // itself saved.
        NiObjectPtr copy = o->Clone();
      }
    uint8_t* first = nullptr;
    uint32_t firstSize = 0;
    // This first save is the baseline, not the input, so an accepted file may be laid out
    // differently from what is written. Failing to save an accepted graph, or to reload that save,
    // also traps.
    if (!SaveAll(in, first, firstSize)) __builtin_trap();
    NiStream again;
    if (!again.LoadFromBuffer(first, firstSize)) __builtin_trap();
    uint8_t* second = nullptr;
    uint32_t secondSize = 0;
    if (!SaveAll(again, second, secondSize)) __builtin_trap();
    // Sizes are compared first, so memcmp runs only on buffers of equal length and cannot read
    // past the shorter one.
    if (firstSize != secondSize || std::memcmp(first, second, firstSize) != 0) __builtin_trap();
    NiMemFree(first);
    NiMemFree(second);
  }
  plat::ClearLog();
  return 0;
}
