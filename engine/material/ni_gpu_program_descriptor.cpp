/*
 * Expands the field lists of the header into layout tables, then reads, writes and prints
 * descriptor words through them. The enum and the table of each layout come from the same list, so
 * a field's enum value is also its row index. The map and UV helpers rely on that order, stepping
 * from one field to the next by arithmetic.
 */
#include "engine/material/ni_gpu_program_descriptor.h"

#include <cstdio>

#define NI_DESCRIPTOR_ROW(name, word, shift, width) {#name, word, shift, width},

const NiDescriptorField
    NiStandardVertexProgramDescriptor::ms_akFields[NiStandardVertexProgramDescriptor::FIELD_COUNT] =
        {NI_STANDARD_VERTEX_FIELDS(NI_DESCRIPTOR_ROW)};
const NiDescriptorField
    NiStandardPixelProgramDescriptor::ms_akFields[NiStandardPixelProgramDescriptor::FIELD_COUNT] = {
        NI_STANDARD_PIXEL_FIELDS(NI_DESCRIPTOR_ROW)};

#undef NI_DESCRIPTOR_ROW

// The size test runs before anything is written, so a refused buffer keeps its old contents and an
// accepted one never truncates the key.
bool NiGPUProgramDescriptor::GenerateKey(const uint32_t words[4], char* buffer, uint32_t size) {
  if (!buffer || size < 36) return false;
  std::snprintf(buffer, size, "%.8X-%.8X-%.8X-%.8X", words[0], words[1], words[2], words[3]);
  return true;
}

bool NiGPUProgramDescriptor::GenerateKey(char* buffer, uint32_t size) const {
  return GenerateKey(m_aulDWords, buffer, size);
}

std::string& NiDescriptorFieldDump(const NiGPUProgramDescriptor& d, const NiDescriptorField* fields,
                                   uint32_t count, std::string& out) {
  out.clear();
  out.reserve(256);
  char number[256];
  for (uint32_t i = 0; i < count; ++i) {
    // `out` was cleared above, so it is empty only for the first field and the text gets no
    // trailing newline.
    if (!out.empty()) out += "\n";
    out += fields[i].name;
    out += " = ";
    std::snprintf(number, sizeof(number), "%d",
                  int(d.GetBits(fields[i].word, fields[i].shift, fields[i].width)));
    out += number;
  }
  return out;
}

void NiStandardVertexProgramDescriptor::SetOutputUVUsage(uint32_t i, uint32_t uvSet,
                                                         uint32_t texOutput) {
  if (i >= kOutputUVs) return;
  // UV set and transform fields alternate in the list, hence the step of 2: i = 3 gives UVSET00 +
  // 6, which is UVSET03.
  Set(Field(UVSET00 + 2 * i), uvSet);
  Set(Field(UVSET00TEXOUTPUT + 2 * i), texOutput);
}

void NiStandardVertexProgramDescriptor::GetOutputUVUsage(uint32_t i, uint32_t& uvSet,
                                                         uint32_t& texOutput) const {
  // Out of range, both references keep the caller's values.
  if (i >= kOutputUVs) return;
  uvSet = Get(Field(UVSET00 + 2 * i));
  texOutput = Get(Field(UVSET00TEXOUTPUT + 2 * i));
}

std::string& NiStandardVertexProgramDescriptor::ToString(std::string& out) const {
  return NiDescriptorFieldDump(*this, ms_akFields, FIELD_COUNT, out);
}

int NiStandardPixelProgramDescriptor::GetUVSetForMap(uint32_t i) const {
  return i < kUVMaps ? int(Get(Field(UVSETFORMAP00 + i))) : -1;
}

void NiStandardPixelProgramDescriptor::SetUVSetForMap(uint32_t i, uint32_t uvSet) {
  if (i < kUVMaps) Set(Field(UVSETFORMAP00 + i), uvSet);
}

uint32_t NiStandardPixelProgramDescriptor::GetMapCount() const {
  uint32_t count = Get(DECALMAPCOUNT);
  // Needs these thirteen count fields to stay contiguous in the field list.
  for (uint32_t f = PARALLAXMAPCOUNT; f <= CUSTOMMAP04COUNT; ++f) count += Get(Field(f));
  return count;
}

uint32_t NiStandardPixelProgramDescriptor::GetRequiredUVSetCount() const {
  // Starting at -1 makes a descriptor without maps return 0; maps on sets 0 and 2 return 3, as set
  // 1 is counted too. Map indices past 11 yield -1 and change nothing.
  int largest = -1;
  const uint32_t maps = GetMapCount();
  for (uint32_t i = 0; i < maps; ++i) {
    const int set = GetUVSetForMap(i);
    if (set > largest) largest = set;
  }
  return uint32_t(largest + 1);
}

std::string& NiStandardPixelProgramDescriptor::ToString(std::string& out) const {
  return NiDescriptorFieldDump(*this, ms_akFields, FIELD_COUNT, out);
}
