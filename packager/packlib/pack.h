// The C interface of the pack library Pack.dll, which the build utility
// loads at run time with dlopen and binds by name.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called after each block of a source file is read into the package (at
// most 1 MiB, never across two blocks of the package), on the caller's
// thread. blockSize counts source bytes, processed is the running total;
// the last call of a file has processed == fileSize (one call with 0 for an
// empty file); the blockSize bytes at block are the file's bytes just read
// (valid during the call). Answer 0 to stop: the file is then left out and
// AddFile returns 0.
//
// A call that returns 0 leaves errno telling why (ECANCELED: the callback
// stopped; EINVAL: a name the stub would refuse or no regular file; EEXIST:
// a name that is a folder of a name packed before; EFBIG: 2 GiB or more,
// or a directory past the most the stub takes;
// ENODATA: the file ended before its size; otherwise the failed read, open
// or package write).
typedef int32_t (*PackCallback)(const char* fileName, int32_t reserved, int32_t fileSize,
                                int32_t blockSize, int32_t processed, const void* block);

// Opens the package; after Close it is the file archiveName + ".1".
// Non-zero when the package file could be created.
int32_t Create(const char* archiveName);

// Adds one file under its stored name, with the permission bits (never
// set-user, set-group or sticky) and the last-write time it has when it is
// opened; non-zero when it was added.
int32_t AddFile(const char* fileName, const char* storedName, PackCallback cb);

// Waits for the packing threads, writes the directory and the end mark and
// closes the package; non-zero when every byte reached the file, otherwise
// 0 with errno set by the first write that failed.
int32_t Close(void);

#ifdef __cplusplus
}
#endif
