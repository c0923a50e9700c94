#include "ai/paths/path_network.h"

#include "platform/call_record.h"

void CPathNetwork::LoadGrids(const char*) { plat::RecordCall("CPathNetwork::LoadGrids"); }
void CPathNetwork::ResetState() { plat::RecordCall("CPathNetwork::ResetState"); }
void CPathNetwork::ResetNodeFlags() { plat::RecordCall("CPathNetwork::ResetNodeFlags"); }
