#include "story/cutscenes/cutscene_mgr.h"

#include "platform/call_record.h"

uint8_t CCutsceneMgr::s_dataLoaded = 0;
uint8_t CCutsceneMgr::s_allowsFrontEnd = 0;
uint8_t CCutsceneMgr::s_forbidsCarGenerators = 0;
uint8_t CCutsceneMgr::s_running = 0;

void CCutsceneMgr::Reset() { plat::RecordCall("CCutsceneMgr::Reset"); }
void CCutsceneMgr::Update() { plat::RecordCall("CCutsceneMgr::Update"); }
void CCutsceneMgr::Shutdown() {
  plat::RecordCall("CCutsceneMgr::Shutdown");
  s_dataLoaded = 0;
  s_running = 0;
}
void CCutsceneMgr::RenderOverlay() { plat::RecordCall("CCutsceneMgr::RenderOverlay"); }
bool CCutsceneMgr::IsLoading() { return s_dataLoaded != 0; }
void CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory() {
  plat::RecordCall("CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory");
}
void ClearCutsceneBank() { plat::RecordCall("ClearCutsceneBank"); }

void ResetCutsceneMgrState() {
  CCutsceneMgr::s_dataLoaded = CCutsceneMgr::s_allowsFrontEnd = 0;
  CCutsceneMgr::s_forbidsCarGenerators = 0;
  CCutsceneMgr::s_running = 0;
}
