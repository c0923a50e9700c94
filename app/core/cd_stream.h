#pragma once
// The streaming reader: reads runs of 2,048-byte sectors of the streaming
// archives on a reader thread, one request per channel.
#include <cstdint>

constexpr int kCdSectorSize = 2048;

// Channel status values.
constexpr int kCdStatusIdle = 0;
constexpr int kCdStatusReading = 250;
constexpr int kCdStatusError = 254;
constexpr int kCdStatusQueued = 255;

void CdStreamInit(int channelCount);
void CdStreamShutdown();
bool CdStreamAddImage(const char* name);
const char* CdStreamGetImageName(int index);
int CdStreamGetNumImages();
void CdStreamRemoveImages();
bool CdStreamRead(int file, int channel, void* buffer, uint32_t firstSector, uint32_t sectorCount);
bool CdStreamReadFromFirstImage(int channel, void* buffer, uint32_t firstSector,
                                uint32_t sectorCount);
int CdStreamGetStatus(int channel);
int CdStreamSync(int channel);
uint32_t CdStreamGetReadEnd();
