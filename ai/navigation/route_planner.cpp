#include "ai/navigation/route_planner.h"

#include "platform/call_record.h"

void RoutePlanner::Update() { plat::RecordCall("RoutePlanner::Update"); }
void RoutePlanner::UpdateRequests() { plat::RecordCall("RoutePlanner::UpdateRequests"); }
void RoutePlanner::Clear() { plat::RecordCall("RoutePlanner::Clear"); }
