// The C interface of the pack library Pack.dll, which the build utility
// loads at run time with dlopen and binds by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called after each block of a source file is read into the package (at
// most 1 MiB), on the caller's thread. blockSize counts source bytes,
// processed is the running total; the last call of a file has processed ==
// fileSize (one call with 0 for an empty file); block points at source bytes
// just read. Answer 0 to stop: the file is then left out and AddFile
// returns 0.
typedef int32_t (*PackCallback)(const char* fileName, int32_t reserved, int32_t fileSize,
                                int32_t blockSize, int32_t processed, const void* block);

// Opens the package; after Close it is the file archiveName + ".1".
// Non-zero when the package file could be created.
int32_t Create(const char* archiveName);

// Adds one file under its stored name; non-zero when it was added.
int32_t AddFile(const char* fileName, const char* storedName, PackCallback cb);

// Waits for the packing threads, writes the directory and the end mark and
// closes the package; non-zero when every byte reached the file.
int32_t Close(void);

#ifdef __cplusplus
}
#endif
