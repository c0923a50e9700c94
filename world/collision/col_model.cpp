#include "world/collision/col_model.h"

#include "platform/call_record.h"

namespace {
int32_t g_liveColModels = 0;
}  // namespace

CColModel::CColModel() { ++g_liveColModels; }
CColModel::~CColModel() { --g_liveColModels; }
int32_t CColModel::LiveCount() { return g_liveColModels; }
void CColModel::InitialiseBuiltInModels() { plat::RecordCall("CColModel::InitialiseBuiltInModels"); }
void ShutdownBuiltInColModels() { plat::RecordCall("ShutdownBuiltInColModels"); }
