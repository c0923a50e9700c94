// The PNG half of screenshots: libpng stays inside the back end's module.
#include "platform/gpu_gl/back_end.h"

#if GAME_GPU_PNG
#include <png.h>
#endif

namespace plat::gpu::gl {

#if GAME_GPU_PNG

namespace {
// libpng hands over its output piece by piece; the io pointer is the vector given to
// png_set_write_fn, so the file grows in memory in order.
void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void NoFlush(png_structp) {}
}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
  std::vector<uint8_t> out;
  // The row loop reads width * 4 bytes per row unchecked, so the size must match exactly: a 2 by 3
  // image brings 24 bytes.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384 ||
      image.rgba.size() != size_t(image.width) * image.height * 4)
    return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // A later libpng error jumps back here with a nonzero value; the bytes written so far are
  // dropped, so the caller gets a whole file or nothing.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    out.clear();
    return out;
  }
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.rgba.data() + size_t(y) * image.width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

#else

std::vector<uint8_t> EncodePng(const Image&) { return {}; }

#endif

}  // namespace plat::gpu::gl
