/*
 * Serves positioned reads from a table of files whose indexes are the handles. A started read is
 * carried out at once, or queued while reads are held and carried out on release or when its file
 * is closed. Both ways end in the same step, which fills in the caller's request record.
 */
#include "platform/overlapped_file.h"

#include <memory>
#include <vector>

#include "platform/disk_file.h"
#include "platform/overlapped_file_control.h"

namespace plat {
namespace {

struct Pending {
  int32_t file = -1;
  void* buffer = nullptr;
  uint32_t size = 0;
  OverlappedRead* request = nullptr;
};

struct State {
  // A closed file leaves a null entry, so the other handles keep their indexes.
  std::vector<std::unique_ptr<DiskFile>> files;
  std::vector<Pending> pending;
  bool held = false;
  int32_t nextTicket = 0;
};
State g;

DiskFile* FileOf(int32_t file) {
  if (file < 0 || static_cast<size_t>(file) >= g.files.size()) return nullptr;
  return g.files[static_cast<size_t>(file)].get();
}

// The offset is taken from the request now, not when the read was started, so it must not change
// while the read is held. A failed read ends with 0 bytes and the same finished status as a good
// one.
void Finish(const Pending& p) {
  DiskFile* f = FileOf(p.file);
  const int64_t got = f ? f->ReadAt(p.buffer, p.size, p.request->offset) : -1;
  p.request->bytesRead = got > 0 ? static_cast<uint32_t>(got) : 0;
  p.request->status = 0;
}

}  // namespace

int32_t OpenOverlappedFile(const std::string& path) {
  if (GetPathKind(path) != PathKind::kFile) return -1;
  DiskFile f = DiskFile::Open(path, FileAccess::kRead);
  if (!f.IsOpen()) return -1;
  // The lowest free slot is reused: with 0, 1 and 2 open, closing 1 makes the next open return 1.
  size_t slot = 0;
  while (slot < g.files.size() && g.files[slot]) ++slot;
  if (slot == g.files.size()) g.files.emplace_back();
  g.files[slot] = std::make_unique<DiskFile>(std::move(f));
  return static_cast<int32_t>(slot);
}

void CloseOverlappedFile(int32_t file) {
  if (!FileOf(file)) return;
  // A held read of this file finishes (short) before the file goes.
  for (size_t i = 0; i < g.pending.size();) {
    if (g.pending[i].file == file) {
      Finish(g.pending[i]);
      // The next entry moves into index i, so i stays put.
      g.pending.erase(g.pending.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  g.files[static_cast<size_t>(file)].reset();
}

int64_t OverlappedFileSize(int32_t file) {
  DiskFile* f = FileOf(file);
  return f ? f->Size() : -1;
}

bool StartOverlappedRead(int32_t file, void* buffer, uint32_t size, OverlappedRead* request) {
  if (!request || !buffer || !FileOf(file)) return false;
  request->ticket = g.nextTicket++ & 0x7FFFFFFF;
  request->bytesRead = 0;
  const Pending p{file, buffer, size, request};
  if (g.held) {
    request->status = kOverlappedPending;
    g.pending.push_back(p);
  } else {
    Finish(p);
  }
  return true;
}

bool GetOverlappedResult(OverlappedRead* request) {
  // The ticket stays -1 until a read starts, so a fresh request gives false although its status is
  // 0.
  return request && request->ticket >= 0 && request->status != kOverlappedPending;
}

int64_t ReadOverlappedFileAt(int32_t file, void* buffer, uint32_t size, uint64_t offset) {
  DiskFile* f = FileOf(file);
  if (!f || !buffer) return -1;
  return f->ReadAt(buffer, size, offset);
}

namespace overlapped {
void HoldReads(bool hold) {
  g.held = hold;
  if (hold) return;
  std::vector<Pending> run;
  // Held reads finish in the order they were started.
  run.swap(g.pending);
  for (const Pending& p : run) Finish(p);
}
size_t OpenFiles() {
  size_t n = 0;
  for (const auto& f : g.files) n += f ? 1 : 0;
  return n;
}
size_t PendingReads() { return g.pending.size(); }
void Reset() {
  // Held reads are dropped without being finished, so their requests keep the pending status.
  g.pending.clear();
  g.files.clear();
  g.held = false;
}
}  // namespace overlapped

}  // namespace plat
