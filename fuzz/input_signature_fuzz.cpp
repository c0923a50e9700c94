// The input-signature reader over arbitrary bytes: what it takes writes back
// to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<plat::gpu::rt::SignatureParameter> parameters;
  if (!plat::gpu::rt::ReadInputSignature(data, size, &parameters)) return 0;
  const std::vector<uint8_t> again = plat::gpu::rt::WriteInputSignature(parameters);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  return 0;
}
