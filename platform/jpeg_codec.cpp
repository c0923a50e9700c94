/*
 * Converts RGBA pixels to JPEG bytes and back through libjpeg, turning the library's fatal errors
 * into a log line and an empty result. Once its input checks pass, a call sets up its own error
 * manager and codec struct, runs the library's steps inside Guarded, then destroys the struct
 * whether or not they finished. Pixel and row vectors are sized outside the guarded steps, since a
 * jump out of those runs no destructors. Write puts a whole-file replace on top of Encode.
 */
#include "platform/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "platform/disk_file.h"
#include "platform/log.h"

#if GAME_JPEG
#include <jpeglib.h>
#endif

namespace plat::jpeg {

namespace {
// A full-size RGBA image takes 16384 * 16384 * 4 bytes, which is 1 GiB.
constexpr uint32_t kMaxSide = 16384;
}

#if GAME_JPEG

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the call that started the work.
struct ErrorManager {
  // Must stay the first member: OnError casts the library's pointer to it back to the whole
  // struct.
  jpeg_error_mgr base;
  std::jmp_buf resume;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->resume, 1);
}

// Warnings are not failures; the library's own printing is kept quiet.
void OnMessage(j_common_ptr) {}

// Runs the library's work where a fatal error can jump back to: false when
// it did. The work must hold nothing that needs destroying.
template <typename Work>
bool Guarded(ErrorManager& errors, Work&& work) {
  // The direct call gives 0 and the work runs; OnError's longjmp arrives here a second time with
  // 1.
  if (setjmp(errors.resume)) return false;
  work();
  return true;
}

}  // namespace

std::vector<uint8_t> Encode(const gpu::Image& image, int quality) {
  std::vector<uint8_t> out;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
      image.rgba.size() != size_t(image.width) * image.height * 4) {
    Log("jpeg: refused a malformed %ux%u image", image.width, image.height);
    return out;
  }
  // Zeroed so that destroying it after an error during creation finds nothing to free.
  jpeg_compress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  // The library allocates this with malloc and replaces it as the output grows, so it is released
  // with free on success and failure alike.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;  // the library's own type
  std::vector<uint8_t> row(size_t(image.width) * 3);
  const bool ok = Guarded(errors, [&] {
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Out-of-range quality is clamped (0 becomes 1, 250 becomes 100); TRUE keeps the quantisation
    // tables within baseline limits.
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop keeps no row counter.
    while (info.next_scanline < info.image_height) {
      const uint8_t* src = image.rgba.data() + size_t(info.next_scanline) * image.width * 4;
      for (uint32_t x = 0; x < image.width; ++x) {
        row[x * 3] = src[x * 4];
        row[x * 3 + 1] = src[x * 4 + 1];
        row[x * 3 + 2] = src[x * 4 + 2];
      }
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
  });
  if (ok)
    out.assign(buffer, buffer + size);
  else
    Log("jpeg: encoding failed: %s", errors.message);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

bool Decode(const uint8_t* bytes, size_t size, gpu::Image* out) {
  if (!out) return false;
  *out = gpu::Image{};
  if (!bytes || size == 0 || size > 0x7FFFFFFF) {
    Log("jpeg: no bytes to decode");
    return false;
  }
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  gpu::Image image;
  std::vector<uint8_t> row;
  bool header = false;
  // The size is checked before any pixel memory is taken.
  if (!Guarded(errors,
               [&] {
                 jpeg_create_decompress(&info);
                 jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
                 header = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
               }) ||
      !header || info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
      info.image_height > kMaxSide) {
    // With `header` true the library raised no error and a side was 0 or above kMaxSide, so its
    // message would be empty.
    Log("jpeg: refused an image (%s)", header ? "size" : errors.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Set after the header read, which picks a default, and before the start, which derives
  // output_components from it.
  info.out_color_space = JCS_RGB;
  // Room for the largest output the header allows (no scaling is asked).
  image.rgba.resize(size_t(info.image_width) * info.image_height * 4);
  row.resize(size_t(info.image_width) * 3);
  bool complete = false;
  const bool ok = Guarded(errors, [&] {
    jpeg_start_decompress(&info);
    // Both buffers were sized from the header for three channels; returning here leaves `complete`
    // false, so the decode fails.
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != 3)
      return;
    image.width = info.output_width;
    image.height = info.output_height;
    while (info.output_scanline < info.output_height) {
      // Taken before the read, which moves output_scanline on.
      const uint32_t y = info.output_scanline;
      JSAMPROW rows[1] = {row.data()};
      if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
      uint8_t* dst = image.rgba.data() + size_t(y) * image.width * 4;
      for (uint32_t x = 0; x < image.width; ++x) {
        dst[x * 4] = row[x * 3];
        dst[x * 4 + 1] = row[x * 3 + 1];
        dst[x * 4 + 2] = row[x * 3 + 2];
        dst[x * 4 + 3] = 255;
      }
    }
    complete = info.output_scanline == info.output_height;
    // Finishing before the last row is itself a fatal error in libjpeg.
    if (complete) jpeg_finish_decompress(&info);
  });
  jpeg_destroy_decompress(&info);
  // `out` is filled only past this check, so partial pixels never reach the caller.
  if (!ok || !complete) {
    Log("jpeg: decoding failed: %s", ok ? "the image ended early" : errors.message);
    return false;
  }
  *out = std::move(image);
  return true;
}

#else

std::vector<uint8_t> Encode(const gpu::Image&, int) {
  Log("jpeg: this build has no JPEG library");
  return {};
}

bool Decode(const uint8_t*, size_t, gpu::Image* out) {
  if (out) *out = gpu::Image{};
  Log("jpeg: this build has no JPEG library");
  return false;
}

#endif

bool Write(const gpu::Image& image, const std::string& path, int quality) {
  const std::vector<uint8_t> bytes = Encode(image, quality);
  // Encode has already logged why, and the file at `path` is untouched.
  if (bytes.empty()) return false;
  if (!WriteFileAtomic(path, bytes.data(), bytes.size())) {
    Log("jpeg: could not write '%s'", path.c_str());
    return false;
  }
  return true;
}

}  // namespace plat::jpeg
