// Text archive parsing and file reading. References: splitting the same text
// into lines with memchr (the floor for any line reader), and one pread of
// the whole file (the floor for system calls).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/text_archive.h"
#include "app/core/file_buffer.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/text_archive_writer.h"
#include "app/core/file_mgr.h"

namespace {

struct Car : IArchivable {
  int32_t id = 0, seats = 0;
  float mass = 0, speed = 0;
  bool driven = false;
  char name[32] = {};
  void Load(Archive& a) override {
    a.ReadInt(&id, "Id");
    a.ReadFloat(&mass, "Mass");
    a.ReadFloat(&speed, "Speed");
    a.ReadInt(&seats, "Seats");
    a.ReadBool(&driven, "Driven");
    a.ReadString(name, sizeof name, "Name");
    a.LoadObject(nullptr, "Extras");
  }
  void Save(Archive&) override {}
};

// 500 car blocks, each with six keys and a nested block to skip.
struct Fixture {
  std::string root;
  std::string text;
  Fixture() {
    TextArchiveWriter w;
    for (int i = 0; i < 500; ++i) {
      w.BeginBlock("Car").Int("Id", i).Float("Mass", 1000.0f + i).Float("Speed", 1.25f * i);
      w.Int("Seats", 2 + i % 3).Bool("Driven", i % 2).String("Name", "car" + std::to_string(i));
      w.BeginBlock("Extras").Int("Horn", 1).Int("Radio", 0).EndBlock().EndBlock();
    }
    text = w.Text();
    char tmpl[] = "/tmp/zgame_bench_XXXXXX";
    root = mkdtemp(tmpl);
    plat::SetDataRoot(root);
    plat::SetLogMuted(true);
    w.WriteTo(root + "/cars.txt");
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// Every benchmark points the data root at the fixture again: others in the
// same run point it elsewhere.
Fixture& Data() {
  static Fixture f;
  plat::SetDataRoot(f.root);
  return f;
}

void ReportFile(benchmark::State& state, uint64_t calls) {
  double kb = double(Data().text.size()) / 1024.0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Data().text.size()));
  state.counters["syscalls_per_KB"] =
      benchmark::Counter(double(calls) / kb, benchmark::Counter::kAvgIterations);
}

void BM_ArchiveKeyedParseFromMemory(benchmark::State& state) {
  const std::string& text = Data().text;
  for (auto _ : state) {
    TextFileArchive* a = OpenMemoryArchive(text.data(), uint32_t(text.size()));
    Car car;
    int n = 0;
    while (a->LoadObject(&car, "Car")) ++n;
    benchmark::DoNotOptimize(n);
    CloseFileArchive(a);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ArchiveKeyedParseFromMemory);

void BM_ReferenceMemchrLines(benchmark::State& state) {
  const std::string& text = Data().text;
  for (auto _ : state) {
    const char* p = text.data();
    const char* end = p + text.size();
    int lines = 0;
    while (const void* nl = memchr(p, '\n', size_t(end - p))) {
      p = static_cast<const char*>(nl) + 1;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReferenceMemchrLines);

// The file layer's line reader on an open handle, through its read-ahead.
void BM_FileReadLine(benchmark::State& state) {
  Data();
  uint64_t calls = 0;
  for (auto _ : state) {
    uint64_t before = FileSystemCallCount();
    FileHandle f = FileOpen("CARS.TXT", "rb");
    char line[257];
    int n = 0;
    while (FileReadLine(f, line, sizeof line)) ++n;
    benchmark::DoNotOptimize(n);
    FileClose(f);
    calls += FileSystemCallCount() - before;
  }
  ReportFile(state, calls);
}
BENCHMARK(BM_FileReadLine);

// The whole file loaded once, then lines taken from memory.
void BM_FileBufferLines(benchmark::State& state) {
  Data();
  uint64_t calls = 0;
  for (auto _ : state) {
    uint64_t before = FileSystemCallCount();
    CFileBuffer buf;
    buf.LoadFile("cars.txt");
    char line[257];
    int n = 0;
    while (buf.ReadLine(line, sizeof line)) ++n;
    benchmark::DoNotOptimize(n);
    calls += FileSystemCallCount() - before;
  }
  ReportFile(state, calls);
}
BENCHMARK(BM_FileBufferLines);

// The archive over a file reads it in 4 KB chunks.
void BM_ArchiveKeyedParseFromFile(benchmark::State& state) {
  Data();
  uint64_t calls = 0;
  for (auto _ : state) {
    uint64_t before = FileSystemCallCount();
    TextFileArchive* a = OpenFileArchive("cars.txt", 0);
    Car car;
    int n = 0;
    while (a->LoadObject(&car, "Car")) ++n;
    benchmark::DoNotOptimize(n);
    CloseFileArchive(a);
    calls += FileSystemCallCount() - before;
  }
  ReportFile(state, calls);
}
BENCHMARK(BM_ArchiveKeyedParseFromFile);

void BM_ReferencePread(benchmark::State& state) {
  std::string path = Data().root + "/cars.txt";
  std::vector<char> buf(Data().text.size());
  uint64_t calls = 0;
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = pread(fd, buf.data(), buf.size(), 0);
    benchmark::DoNotOptimize(n);
    close(fd);
    ++calls;
  }
  ReportFile(state, calls);
}
BENCHMARK(BM_ReferencePread);

}  // namespace
