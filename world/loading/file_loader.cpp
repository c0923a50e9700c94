#include "world/loading/file_loader.h"

#include "platform/call_record.h"

void CFileLoader::LoadLevel(const char*) { plat::RecordCall("CFileLoader::LoadLevel"); }
