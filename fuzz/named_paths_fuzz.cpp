// The named-path reader over an arbitrary area text: the counts line, then as
// many path blocks as it claims, read into the real pools; every path is
// walked and run along by a cursor, then all of them are unloaded, so every
// input starts from the placeholder alone.
#include <cstdint>
#include <memory>

#include "ai/paths/path_manager.h"
#include "ai/paths/path_reference.h"
#include "app/core/memory_heap.h"
#include "app/core/text_archive.h"
#include "app/game_state.h"
#include "platform/call_record.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    plat::SetLogMuted(true);
    RecordMainThreadId();
    ResetAllGameState();
    return true;
  }();
  (void)once;
  if (size > 1u << 20) return 0;
  PathManager::Create();
  PathManager* m = PathManager::Get();
  {
    TextFileArchive a(data, static_cast<uint32_t>(size));
    int32_t count = 0;
    a.ReadInt(&count, "NPATHS");
    m->LoadPaths(a, count);
  }
  for (int32_t i = 1; i < m->GetPoolSize(); ++i) {
    Path* p = m->GetPath(i);
    if (!p) continue;
    int32_t walked = 0;
    for (const PathPoint* pt = p->GetFirstPoint(); pt; pt = p->GetNextPoint()) ++walked;
    if (walked != p->GetNumPoints()) __builtin_trap();
    std::unique_ptr<PathReference> r(m->CreateReference(i));
    r->SetSpeed(3.0f);
    bool reached = false;
    for (int32_t step = 0; step < 8; ++step) r->Advance(0.5f, reached);
    CVector at;
    r->GetPosition(at);
    r->GetLastPointIndex();
  }
  for (uint8_t tag = 0; tag <= 6; ++tag) m->UnloadAreaPaths(tag, true);
  if (m->GetPathCount() != 0 || m->PointPool().GetNoOfUsedSpaces() != 0) __builtin_trap();
  PathManager::Delete();
  plat::ClearRecordedCalls();
  plat::ClearLog();
  return 0;
}
