// The object data reader over arbitrary text, against a few named models;
// every record and alias it keeps is then looked up through its model.
#include <cstdint>

#include "platform/log.h"
#include "world/entities/object_data.h"
#include "world/models/model_info.h"

namespace {
bool Setup() {
  plat::SetLogMuted(true);
  CModelInfo::Initialise();
  CModelInfo::AddSimpleModel(600, "crate");
  CModelInfo::AddSimpleModel(601, "barrel");
  CModelInfo::AddSimpleModel(602, "fence");
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size > (1u << 20)) return 0;
  CObjectData::Read(data, static_cast<uint32_t>(size));
  if (CObjectData::GetRecordCount() > kObjectDataRecords ||
      CObjectData::GetAliasCount() > kObjectDataAliases)
    __builtin_trap();
  for (int32_t m = 599; m <= 603; ++m)
    if (const CObjectDataRecord* r = CObjectData::GetRecord(m); r && (r->stream >> 1) > 100)
      __builtin_trap();
  return 0;
}
