#pragma once
// Line reading shared by the plain-text data tables (population, cover,
// ambient vehicles): a line is cut at kDataLineSize bytes, and control
// characters and commas read as blanks, so a reader splits on blanks only.
#include <cstdint>

constexpr uint32_t kDataLineSize = 350;
using DataTextLine = char[kDataLineSize + 1];

// The next line of `text` into `line`; false at the end of the text.
bool NextDataTextLine(const char* text, uint32_t size, uint32_t& pos, DataTextLine& line);

// The next line that is neither blank nor a "#" comment, leading blanks
// skipped; null at the end of the text.
const char* NextDataLine(const char* text, uint32_t size, uint32_t& pos, DataTextLine& line);
