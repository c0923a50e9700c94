#include "ai/navigation/walkable_mesh_service.h"

#include "platform/call_record.h"

void CWalkableMeshQueryService::Initialize() {
  plat::RecordCall("CWalkableMeshQueryService::Initialize");
}
