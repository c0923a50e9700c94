#pragma once
// Streams over byte images for the animated-model tests.
#include <cstdint>
#include <vector>

#include "app/core/file_buffer.h"

// A memory stream over `bytes`, closed when the holder goes (unless a reader
// closed it and cleared `stream`).
struct MemoryStream {
  explicit MemoryStream(std::vector<uint8_t>& bytes) {
    block.data = bytes.data();
    block.size = static_cast<uint32_t>(bytes.size());
    stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  }
  ~MemoryStream() {
    if (stream) CDataStream::Close(stream);
  }
  CDataStream* Take() {
    CDataStream* s = stream;
    stream = nullptr;
    return s;
  }
  CDataBlock block;
  CDataStream* stream = nullptr;
};

inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

#include <string>

// Bytes from hex text; blanks are ignored and "00*n" repeats a zero byte n
// times, so fixed name fields can be written out short.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  size_t i = 0;
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\n') {
      ++i;
      continue;
    }
    const uint8_t byte = static_cast<uint8_t>(digit(text[i]) * 16 + digit(text[i + 1]));
    i += 2;
    if (i < text.size() && text[i] == '*') {
      size_t n = 0;
      for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10 + static_cast<size_t>(text[i] - '0');
      out.insert(out.end(), n, byte);
    } else {
      out.push_back(byte);
    }
  }
  return out;
}

#include <cstring>

#include "anim/am_keys.h"

// A key-data block in its in-memory form made from the file form: the
// 20-byte head becomes the 24-byte one. The vector keeps the storage.
struct KeyDataImage {
  std::vector<uint32_t> storage;  // word-aligned
  AM_KeyData* data = nullptr;
  explicit KeyDataImage(const std::vector<uint8_t>& file) {
    const size_t body = file.size() - kKeyDataHeadInFile;
    storage.assign((kKeyDataHeadInMemory + body + 3) / 4, 0);
    data = reinterpret_cast<AM_KeyData*>(storage.data());
    std::memcpy(&data->format, file.data() + 4, 4);
    std::memcpy(&data->keyCount, file.data() + 8, 4);
    std::memcpy(&data->word1, file.data() + 12, 4);
    std::memcpy(&data->word2, file.data() + 16, 4);
    data->keysOffset = kKeyDataHeadInMemory;
    std::memcpy(data->Keys(), file.data() + kKeyDataHeadInFile, body);
  }
};
