// Interim: recording least forms until the subsystem lands.
#include "script/script_mgr.h"

#include "platform/call_record.h"

void CScriptMgr::Initialise() { plat::RecordCall("CScriptMgr::Initialise"); }
void CScriptMgr::Update(bool) { plat::RecordCall("CScriptMgr::Update"); }
void CScriptMgr::Shutdown() { plat::RecordCall("CScriptMgr::Shutdown"); }
void ClearNISFlag() { plat::RecordCall("ClearNISFlag"); }
void ReleaseScriptEventTables(int) { plat::RecordCall("ReleaseScriptEventTables"); }
