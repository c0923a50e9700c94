#pragma once
// A compiled chunk is outside input, and the VM's own load check lets
// through code that reads one type as another (a numeric loop's counters
// replaced or never checked, a list store into something not a table). This
// walks the chunk's functions first and refuses any whose control flow or
// register use the compiler could not have produced there.
#include <cstddef>
#include <cstdint>

// True when the chunk may be loaded; otherwise `why` (when given) names what
// was refused. Bytes past the end of the chunk (archive padding) are ignored.
bool CheckCompiledChunk(const uint8_t* data, size_t size, char* why, size_t whySize);
