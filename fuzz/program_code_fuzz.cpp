// The program-code reader over arbitrary bytes: what it takes writes back to
// the same bytes, and its input signature reads again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace rt = plat::gpu::rt;
  rt::ProgramCode code;
  if (!rt::ReadProgramCode(data, size, &code)) return 0;
  const std::vector<uint8_t> again = rt::WriteProgramCode(code);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  const std::vector<uint8_t> signature = rt::InputSignatureOf(data, size);
  std::vector<rt::SignatureParameter> inputs;
  if (!rt::ReadInputSignature(signature.data(), signature.size(), &inputs)) __builtin_trap();
  return 0;
}
