// Image decoding: DXT5 expanded to RGBA32 at three sizes beside memcpy of
// the same expanded bytes; one picture read as a plain Targa, a run-length
// Targa and a DXT5 surface expanded to RGBA32, beside libpng decoding the
// same picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/app/support/ni_dds_image_reader.h"
#include "engine/app/support/ni_dxt_decompressor.h"
#include "engine/app/support/ni_tga_image_reader.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "tools/lib/image_file_writer.h"

#ifdef GAME_BENCH_PNG
#include <png.h>
#endif

namespace {

// Times image decoding from memory and reports bytes of expanded 32-bit output, not of input, so
// compressed sources and plain copies compare directly. Inputs are encoded before the timed loops,
// which leaves file building and disk access out of the figures. Dxt5 supplies the blocks for both
// block-compression benchmarks, while Picture supplies the pixels for the Targa and libpng ones.
// The engine benchmarks start the engine through a function-local static before they make pixel
// data or readers; the libpng one does without it.
struct Engine {
  Engine() { NiInit(nullptr); }
};

// DXT5 packs 4 by 4 pixels into 16 bytes, and any bit pattern decodes to some colours, so a byte
// sequence (17, 148, 23, ...) serves as input without an encoder.
NiPixelDataPtr Dxt5(uint32_t side) {
  NiPixelDataPtr p = new NiPixelData(side, side, NiPixelFormat::DXT5, 1);
  uint8_t* bytes = p->GetPixels();
  for (uint32_t i = 0; i < p->GetTotalSizeInBytes(); ++i) bytes[i] = uint8_t(i * 131 + 17);
  return p;
}

void BM_DxtDecompressDxt5(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr src = Dxt5(side);
  NiDxtDecompressor dxt;
  for (auto _ : state) {
    NiPixelDataPtr out = dxt.Decompress(*src);
    benchmark::DoNotOptimize(out->GetPixels());
  }
  // The cast comes first so the product stays in 64 bits. The count is of output: a 1024 side
  // gives 4,194,304 bytes a pass, four times the DXT5 input.
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_DxtDecompressDxt5)->Arg(64)->Arg(256)->Arg(1024);

// The peer: the expanded image's bytes copied into new pixel data.
void BM_MemcpyOfExpandedImage(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  std::vector<uint8_t> expanded(size_t(side) * side * 4, 7);
  for (auto _ : state) {
    // Allocated inside the loop on purpose of comparison: each pass pays for a new image as well
    // as for the copy.
    NiPixelDataPtr out = new NiPixelData(side, side, NiPixelFormat::RGBA32, 1);
    std::memcpy(out->GetPixels(), expanded.data(), expanded.size());
    benchmark::DoNotOptimize(out->GetPixels());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_MemcpyOfExpandedImage)->Arg(64)->Arg(256)->Arg(1024);

// A picture with runs and detail: horizontal bands of flat colour, every
// eighth row noise. B, G, R, A bytes, top row first.
std::vector<uint8_t> Picture(uint32_t side) {
  std::vector<uint8_t> bgra(size_t(side) * side * 4);
  // The seed restarts with each call, so equal sides give identical pictures and the Targa and
  // libpng benchmarks decode the same pixels.
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      uint8_t* p = &bgra[(size_t(y) * side + x) * 4];
      if (y % 8 == 7) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short cycles, so the colours are taken
        // from bit 8 upwards.
        p[0] = uint8_t(seed >> 16), p[1] = uint8_t(seed >> 8), p[2] = uint8_t(seed >> 24);
      } else {
        // Green steps once every 64 pixels, so x = 130 gives 2 * 16 = 32, and a flat row is made
        // of runs 64 pixels long. Blue wraps back to 0 at row 256.
        p[0] = uint8_t(y), p[1] = uint8_t(x / 64 * 16), p[2] = 200;
      }
      p[3] = 255;
    }
  return bgra;
}

// Shared body of both Targa benchmarks; packed changes only how the file is encoded, not which
// pixels it holds.
void ReadTarga(benchmark::State& state, bool packed) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  const std::vector<uint8_t> file =
      image_file::WriteTGA(side, side, 32, Picture(side), packed, false);
  NiTgaImageReader reader;
  for (auto _ : state) {
    // A new stream each pass starts the reader at the file's first byte again.
    NiMemStream stream(file.data(), uint32_t(file.size()));
    NiPixelDataPtr image = reader.ReadFile(stream, nullptr);
    benchmark::DoNotOptimize(image->GetPixels());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
void BM_ReadTargaPlain(benchmark::State& state) { ReadTarga(state, false); }
void BM_ReadTargaRunLength(benchmark::State& state) { ReadTarga(state, true); }
BENCHMARK(BM_ReadTargaPlain)->Arg(256)->Arg(1024);
BENCHMARK(BM_ReadTargaRunLength)->Arg(256)->Arg(1024);

// The surface read and expanded to RGBA32, as a texture of that format would be.
void BM_ReadDdsDxt5Expanded(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr blocks = Dxt5(side);
  const std::vector<uint8_t> levels(blocks->GetPixels(),
                                    blocks->GetPixels() + blocks->GetTotalSizeInBytes());
  const std::vector<uint8_t> file = image_file::WriteDDS(0x35545844, side, side, 1, false, levels);
  NiDdsImageReader reader;
  NiDxtDecompressor dxt;
  for (auto _ : state) {
    NiMemStream stream(file.data(), uint32_t(file.size()));
    NiPixelDataPtr image = reader.ReadFile(stream, nullptr);
    // Reading and expanding are both timed; BM_DxtDecompressDxt5 at the same side shows the
    // expansion's share.
    NiPixelDataPtr out = dxt.Decompress(*image);
    benchmark::DoNotOptimize(out->GetPixels());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_ReadDdsDxt5Expanded)->Arg(256)->Arg(1024);

#ifdef GAME_BENCH_PNG
// The peer: libpng decoding the same picture into RGBA bytes.
void BM_LibpngDecode(benchmark::State& state) {
  const uint32_t side = uint32_t(state.range(0));
  const std::vector<uint8_t> bgra = Picture(side);
  // libpng's simplified interface expects the structure zeroed and its version set before the
  // first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With no buffer given, this call only works out the size of the encoded picture. The row stride
  // of 0 means tightly packed rows.
  png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr);
  std::vector<uint8_t> file(size);
  // The second call writes the file and sets size to the bytes used, which the read below relies
  // on.
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, bgra.data(), 0, nullptr)) {
    state.SkipWithError("libpng cannot write the picture");
    return;
  }
  std::vector<uint8_t> out(size_t(side) * side * 4);
  for (auto _ : state) {
    // Finishing a read releases its internal state, so every pass begins with a zeroed structure.
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&read, file.data(), size);
    // Set after the begin call, which fills in the file's own format, and before the finish call,
    // which converts to the one asked for.
    read.format = PNG_FORMAT_RGBA;
    png_image_finish_read(&read, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_LibpngDecode)->Arg(256)->Arg(1024);
#endif

}  // namespace
