// Files and folders of the build utility: handle I/O, line reading, unique
// names, folder trees, copying with progress, times and attributes.
//
// Linux forms:
// - A handle is a file descriptor; INVALID_HANDLE_VALUE (-1) means failure.
// - Share modes are kept with advisory locks (flock) among the programs that
//   use these units: a handle that does not share writing takes a lock that
//   stops a second such handle (a writer locks exclusively, a reader that
//   does not share writing locks shared).
// - Attributes stand for mode bits: read-only is "no owner write bit",
//   hidden is "name begins with '.'", folder is a directory, system is any
//   special file (socket, device, pipe), archive is a regular file.
// - Paths use "/"; AddBackslash appends "/".
// - Files of 2 GiB or more are refused with EInOutError: every size here is
//   a signed 32-bit value, as in the package format.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace qvFileUtils {

using THandle = int;
constexpr THandle INVALID_HANDLE_VALUE = -1;

// Access.
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
// Share modes.
constexpr uint32_t FILE_SHARE_READ = 1;
constexpr uint32_t FILE_SHARE_WRITE = 2;
// Creation dispositions.
constexpr uint32_t CREATE_NEW = 1;
constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t OPEN_ALWAYS = 4;
constexpr uint32_t TRUNCATE_EXISTING = 5;
// Attributes.
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 1;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 2;
constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 4;
constexpr uint32_t FILE_ATTRIBUTE_VOLUME = 8;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 16;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 32;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 128;
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 1024;  // a symbolic link
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
// Seek origins.
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;

constexpr int CopyBufferSize = 131072;

// Opens or creates a file; INVALID_HANDLE_VALUE on failure (also when the
// share lock is held by another handle). CREATE_ALWAYS and TRUNCATE_EXISTING
// empty the file only once the lock is taken.
THandle OpenFileHandle(const std::string& fileName, uint32_t access, uint32_t shareMode,
                       uint32_t creationDisposition, uint32_t flagsAndAttributes);
// Closes the handle (when valid) and sets the variable to 0.
void CloseFileHandle(THandle& handle);

int32_t FilePos(THandle handle);
// The new position, -1 on failure.
int32_t FileSeek(THandle handle, int32_t offset, int origin);
// The file's size, -1 on failure.
int32_t FileSizeOf(THandle handle);
// Bytes read or written, -1 on failure (FileWrite retries short writes).
int32_t FileRead(THandle handle, void* buffer, int32_t count);
int32_t FileWrite(THandle handle, const void* buffer, int32_t count);
bool FileTruncate(THandle handle);  // cuts the file at the current position
bool FileEof(THandle handle);

// One line: ends at CR (consumed); every LF is dropped; reads 100 bytes at a
// time and moves back to just after the CR. Returns false when nothing could
// be read (end of file or a read error).
bool FileReadLine(THandle handle, std::string& line);
// The text and CR LF in one write; true when all of it was written.
bool FileWriteLine(THandle handle, const std::string& text);

// Local time as the clock gives it; tests set their own clock.
struct TSystemTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Milliseconds = 0;
};
using TClock = std::function<TSystemTime()>;
void SetClock(TClock clock);  // an empty clock restores the system's
TSystemTime GetLocalTime();

// An 8-character name (base 32 of day and hundredths of a second) of which
// no entry of any kind exists in the folder.
std::string UniqueName(const std::string& folder);
// A UniqueName folder created in the folder (mode 0700), atomically: a name
// that another run created first is never taken over. Returns the name alone,
// or an empty text when the folder cannot be created in.
std::string CreateUniqueDirectory(const std::string& folder);

bool IsDirectory(const std::string& path);
bool DirectoryExists(const std::string& path);
// Deletes every file of the tree and, with deleteSelf, its folders and the
// folder itself. Only "." and ".." are skipped; symbolic links are removed,
// never followed. False when path is no folder or anything stayed.
bool DeleteDirectory(const std::string& path, bool deleteSelf);
// Appends "/" unless the path is empty or ends in "/".
std::string AddBackslash(const std::string& path);
// Size of the first entry matching the name ("*" and "?" act as wildcards in
// its last part, "*.*" meaning every name, without regard to case, unless an
// entry of exactly that name exists); -1 when none; folders have size 0.
// Raises EInOutError for 2 GiB or more.
int32_t FileSizeByName(const std::string& fileName);
// Creates the folder and every missing parent; true when it exists at the end.
bool ForceDirectories(const std::string& path);
// Deletes a file (or a symbolic link, never its target); true when deleted.
bool DeleteFileForce(const std::string& fileName);

// Progress of CopyFileTo: source, destination, bytes of the block just
// written, bytes copied so far, total size; false stops the copy.
using TCopyProgressProc = std::function<bool(const std::string& source, const std::string& dest,
                                             int32_t blockSize, int32_t copied, int32_t size)>;
// Copies the source onto the destination (emptied first) or, with append, to
// its end; gives it the source's modification time and mode. False when the
// source is missing, is the destination itself, or a read, write or the
// callback stops the copy, with errno telling why (ENODATA: the source ended
// early; ECANCELED: the callback stopped it). Raises EInOutError for a
// source of 2 GiB or more.
bool CopyFileTo(const std::string& source, const std::string& dest, const TCopyProgressProc& progress,
                bool append);

// Attributes (see above); INVALID_FILE_ATTRIBUTES when the path is missing.
// A symbolic link to a folder reports FOLDER | REPARSE_POINT.
uint32_t GetFileAttributes(const std::string& path);
// The same, with what the path leads to in st (the link itself when it
// leads nowhere): one lstat, and one stat more for a link.
uint32_t GetFileAttributesStat(const std::string& path, struct stat& st);
// Sets or clears the read-only attribute (the owner's write bit); the other
// attributes have no mode bit and are ignored.
bool SetFileAttributes(const std::string& path, uint32_t attributes);
// Last-write time; false when the path is missing.
bool GetLastWriteTime(const std::string& path, timespec& time);
bool SetLastWriteTime(const std::string& path, const timespec& time);
// A time as MS-DOS date (high 16 bits) and time (low 16 bits), local time.
uint32_t DateTimeToFileDate(time_t time);

// Guards a recursive folder walk against folder links that lead back into
// it: a folder that the walk is already inside (the same folder reached
// again through a link) is not entered a second time. One walk at a time.
//   TWalkGuard guard(dir);
//   if (!guard.Entered()) return;   // a loop: nothing new below
class TWalkGuard {
public:
  explicit TWalkGuard(const std::string& folder);
  ~TWalkGuard();
  TWalkGuard(const TWalkGuard&) = delete;
  TWalkGuard& operator=(const TWalkGuard&) = delete;
  bool Entered() const { return FEntered; }

private:
  bool FEntered = true;
  bool FPushed = false;
};

// Whether a file name matches a folder-listing mask: "*" and "*.*" match
// every name, otherwise MatchMask without regard to case.
bool MatchesFileMask(const std::string& name, const std::string& mask);

}  // namespace qvFileUtils
