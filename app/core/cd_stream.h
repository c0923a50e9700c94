#pragma once
// The streaming reader: reads runs of 2,048-byte sectors of the streaming
// archives, one outstanding request per channel. Requests go through a ring
// to one reader thread, or, in synchronous mode, are read on the calling
// thread at request time (deterministic headless runs and tests).
//
// Main thread only, except that the hold/release pair and the read hook may
// be called from any thread.
#include <cstdint>
#include <functional>

constexpr int kCdSectorSize = 2048;
constexpr int kCdMaxChannels = 32;
constexpr int kCdMaxImages = 8;

// Channel status values.
constexpr int kCdStatusIdle = 0;       // finished, or nothing asked
constexpr int kCdStatusQueued = 250;   // waiting for the reader
constexpr int kCdStatusError = 254;    // the read failed or came up short
constexpr int kCdStatusReading = 255;  // the reader is on it

enum class CdStreamMode {
  Threaded,     // a reader thread serves the request ring
  Synchronous,  // each request is read before CdStreamRead returns
};

// Sets up `channelCount` channels (1..kCdMaxChannels) and, in threaded mode,
// starts the reader thread; then checks that "Stream\world.img" opens and
// its first sector reads. Returns false (with a log line) when that check
// fails or the channel count is bad; the reader is still usable after a
// failed check, and reads of a missing archive finish with status 254.
bool CdStreamInit(int channelCount, CdStreamMode mode = CdStreamMode::Threaded);
// Stops and joins the reader thread, finishes any request still queued with
// status 254 (its buffer is not written), closes the images and frees the
// channels. Safe to call when not initialised.
void CdStreamShutdown();
bool CdStreamIsInitialised();
bool CdStreamIsThreaded();

// Opens an archive relative to the data root. False when it cannot be opened
// or the image table is full.
bool CdStreamAddImage(const char* name);
const char* CdStreamGetImageName(int index);  // null for a bad index
int CdStreamGetNumImages();
// Waits for every channel, then closes every image.
void CdStreamRemoveImages();

// Queues a read of `sectorCount` sectors from `firstSector` of image `file`
// into `buffer` (which must hold sectorCount * 2,048 bytes). False when the
// channel still has a request (sync it first) or the request is malformed
// (bad channel, null buffer, zero sectors). A bad image index is accepted and
// finishes with status 254.
bool CdStreamRead(int file, int channel, void* buffer, uint32_t firstSector, uint32_t sectorCount);
bool CdStreamReadFromFirstImage(int channel, void* buffer, uint32_t firstSector,
                                uint32_t sectorCount);

// 250 queued, 255 being read, else the last result: 254 is reported once,
// then the channel reads 0 again.
int CdStreamGetStatus(int channel);
// Waits until the channel's request is finished and returns its result,
// without clearing a 254 (the next CdStreamGetStatus still sees it). In
// threaded mode, while the request is still queued, the calling thread reads
// it itself, with every request queued before it, and finishes them as the
// reader would; a request the reader has begun it waits for. For a
// millisecond after a sync returns the reader leaves the queue to the caller
// (a caller syncing run after run reads its requests sooner itself); no
// request waits longer than that for the reader.
int CdStreamSync(int channel);
// The sector after the last run asked for by a well-formed request, taken or
// refused as busy; 1 after CdStreamInit (its test read of sector 0).
uint32_t CdStreamGetReadEnd();

// The reader mutex: the application holds the reader while its window is
// inactive. Hold returns once the reader is between requests and keeps it
// there; Release lets it go on. Both are idempotent (a second hold is not
// counted). A CdStreamSync on a held reader still completes: the caller
// reads the queue itself, so a window deactivated during loading cannot stop
// the game for good.
void CdStreamHoldReader();
void CdStreamReleaseReader();
bool CdStreamIsReaderHeld();

// Test hook: called before every sector read, on the thread doing the read,
// with no reader lock held; read faults come from platform/faults.h. Calls
// come in the order the requests were asked: one for a later request waits
// until the hook has returned for every earlier one. An empty hook clears it.
using CdStreamReadHook =
    std::function<void(int channel, uint32_t firstSector, uint32_t sectorCount)>;
void CdStreamSetReadHook(CdStreamReadHook hook);
