// Interim: no reader yet; every read completes at once with nothing read.
#include "app/core/cd_stream.h"

#include "platform/call_record.h"

void CdStreamInit(int) { plat::RecordCall("CdStreamInit"); }
void CdStreamShutdown() { plat::RecordCall("CdStreamShutdown"); }
bool CdStreamAddImage(const char*) { plat::RecordCall("CdStreamAddImage"); return false; }
const char* CdStreamGetImageName(int) { return nullptr; }
int CdStreamGetNumImages() { return 0; }
void CdStreamRemoveImages() {}
bool CdStreamRead(int, int, void*, uint32_t, uint32_t) { return false; }
bool CdStreamReadFromFirstImage(int, void*, uint32_t, uint32_t) { return false; }
int CdStreamGetStatus(int) { return kCdStatusIdle; }
int CdStreamSync(int) { return kCdStatusIdle; }
uint32_t CdStreamGetReadEnd() { return 0; }
