/*
 * Implements file and folder operations as POSIX calls. Handles are file descriptors opened only
 * on regular files, and share modes become non-blocking flock locks taken before any truncation.
 * Sizes and positions are kept within signed 32 bits through qvSysUtils::MaxFileSize and
 * CheckFileSize. The clock slot, which tests can replace, feeds GetLocalTime and through it
 * UniqueName and CreateUniqueDirectory. A process-wide trail of folder identities lets nested
 * TWalkGuard objects detect a folder that is reached again through a link.
 */
#include "qvFileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "qvStrUtils.h"
#include "qvSysUtils.h"

namespace qvFileUtils {

using qvSysUtils::PathDelim;

namespace {

// Stays empty until SetClock is called; GetLocalTime reads an empty slot as a request for the
// system clock.
TClock& ClockSlot() {
  static TClock clock;
  return clock;
}

// Milliseconds are the nanoseconds divided by a million, with the remainder dropped.
TSystemTime SystemLocalTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &t);
  TSystemTime r;
  r.Year = t.tm_year + 1900;
  r.Month = t.tm_mon + 1;
  r.Day = t.tm_mday;
  r.Hour = t.tm_hour;
  r.Minute = t.tm_min;
  r.Second = t.tm_sec;
  r.Milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
  return r;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Names of a folder, sorted by name, without "." and "..".
bool ListFolder(const std::string& dir, std::vector<std::string>& names) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  // readdir returns null both at the end and on an error, so only errno, reset before each call,
  // tells the two apart; the names read so far are still sorted and kept on failure.
  errno = 0;
  bool ok = true;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
    errno = 0;
  }
  if (errno != 0) ok = false;
  closedir(d);
  std::sort(names.begin(), names.end());
  return ok;
}

}  // namespace

THandle OpenFileHandle(const std::string& fileName, uint32_t access, uint32_t shareMode,
                       uint32_t creationDisposition, uint32_t /*flagsAndAttributes*/) {
  if (fileName.empty()) return INVALID_HANDLE_VALUE;
  int flags = O_CLOEXEC;
  bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  // Without either access flag the file opens read-only.
  flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  bool truncate = false;
  switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: return INVALID_HANDLE_VALUE;
  }
  if (truncate && !wr) return INVALID_HANDLE_VALUE;
  // Opened without blocking (a named pipe would wait for a writer for ever);
  // only regular files are handles here.
  int fd = open(fileName.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  struct stat st;
  // Blocking is restored once fstat shows a regular file, so later reads and writes wait as usual.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  int lock = 0;
  // No read sharing gives an exclusive lock; read but not write sharing gives a writer an
  // exclusive lock and a reader a shared one; sharing both takes no lock.
  if (!(shareMode & FILE_SHARE_READ)) lock = LOCK_EX;
  else if (!(shareMode & FILE_SHARE_WRITE)) lock = wr ? LOCK_EX : LOCK_SH;
  // LOCK_NB makes a held lock fail at once instead of waiting.
  if (lock && flock(fd, lock | LOCK_NB) != 0) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // Emptying comes after the lock, so an open that loses the lock leaves another handle's file
  // intact.
  if (truncate && ftruncate(fd, 0) != 0) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  return fd;
}

void CloseFileHandle(THandle& handle) {
  // Handle 0 is never closed, so calling this again on a variable it already reset does nothing.
  if (handle != INVALID_HANDLE_VALUE && handle != 0) close(handle);
  handle = 0;
}

int32_t FilePos(THandle handle) { return FileSeek(handle, 0, FILE_CURRENT); }

int32_t FileSeek(THandle handle, int32_t offset, int origin) {
  int whence = origin == FILE_BEGIN ? SEEK_SET : origin == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t r = lseek(handle, offset, whence);
  // A position above MaxFileSize also gives -1, because the result must fit in 32 bits.
  if (r < 0 || r > qvSysUtils::MaxFileSize) return -1;
  return static_cast<int32_t>(r);
}

int32_t FileSizeOf(THandle handle) {
  struct stat st;
  if (fstat(handle, &st) != 0 || st.st_size > qvSysUtils::MaxFileSize) return -1;
  return static_cast<int32_t>(st.st_size);
}

int32_t FileRead(THandle handle, void* buffer, int32_t count) {
  if (count < 0) return -1;
  for (;;) {
    ssize_t n = read(handle, buffer, static_cast<size_t>(count));
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno != EINTR) return -1;
  }
}

int32_t FileWrite(THandle handle, const void* buffer, int32_t count) {
  if (count < 0) return -1;
  const char* p = static_cast<const char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // After a partial write, an error returns the bytes already written instead of -1.
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

bool FileTruncate(THandle handle) {
  off_t pos = lseek(handle, 0, SEEK_CUR);
  return pos >= 0 && ftruncate(handle, pos) == 0;
}

bool FileEof(THandle handle) {
  int32_t pos = FilePos(handle);
  int32_t size = FileSizeOf(handle);
  // Any failure to read the position or the size counts as end of file.
  return pos < 0 || size < 0 || pos >= size;
}

bool FileReadLine(THandle handle, std::string& line) {
  line.clear();
  char chunk[100];
  bool any = false;
  for (;;) {
    int32_t n = FileRead(handle, chunk, sizeof chunk);
    // At end of file, a line read without a closing CR still returns true with its text.
    if (n <= 0) return any;
    any = true;
    int32_t cr = 0;
    while (cr < n && chunk[cr] != '\r') ++cr;
    for (int32_t k = 0; k < cr; ++k)
      if (chunk[k] != '\n') line += chunk[k];
    if (cr < n) {
      // Stand just after the CR, or after the LF of a CR LF pair, so that
      // the last line of a CR LF file leaves the position at the end.
      int32_t consumed = cr + 1;
      if (consumed < n) {
        if (chunk[consumed] == '\n') ++consumed;
      } else {
        char next;
        // When the CR is the chunk's last byte, one more byte is read to consume a following LF,
        // and the position moves back if that byte is not an LF.
        if (FileRead(handle, &next, 1) == 1 && next != '\n') lseek(handle, -1, SEEK_CUR);
      }
      int32_t back = n - consumed;
      if (back > 0) lseek(handle, -back, SEEK_CUR);
      return true;
    }
  }
}

bool FileWriteLine(THandle handle, const std::string& text) {
  // Text and line end go out in one FileWrite.
  std::string buf = text + "\r\n";
  return FileWrite(handle, buf.data(), static_cast<int32_t>(buf.size())) == static_cast<int32_t>(buf.size());
}

void SetClock(TClock clock) { ClockSlot() = std::move(clock); }

TSystemTime GetLocalTime() {
  const TClock& c = ClockSlot();
  return c ? c() : SystemLocalTime();
}

std::string UniqueName(const std::string& folderIn) {
  std::string folder = AddBackslash(folderIn);
  static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string last;
  int32_t bump = 0;
  for (;;) {
    TSystemTime t = GetLocalTime();
    int32_t day = t.Day;
    // Adds the lengths of the months already past to the day of the month.
    for (int m = 1; m < t.Month && m <= 12; ++m) day += (m == 2 && IsLeapYear(t.Year)) ? 29 : monthDays[m - 1];
    int digit = t.Year % 10;
    // Worked example: the last year digit 9 adds 3285 + 2, so day stays below 32^3 = 32768 and
    // fits its 3 digits.
    day += 365 * digit + digit / 4;
    // At most 8,639,999 hundredths in a day; 5 base-32 digits hold up to 33,554,431.
    int32_t hundredths = t.Hour * 360000 + t.Minute * 6000 + t.Second * 100 + t.Milliseconds / 10;
    std::string name = qvStrUtils::IntToBase(day, 3, 32) + qvStrUtils::IntToBase(hundredths + bump, 5, 32);
    // A clock that stands still must not keep us here: step on by itself.
    if (name == last) {
      ++bump;
      name = qvStrUtils::IntToBase(day, 3, 32) + qvStrUtils::IntToBase(hundredths + bump, 5, 32);
    }
    last = name;
    // EntryExists uses lstat, so even a dangling link makes the name taken.
    if (!EntryExists(folder + name)) return name;
  }
}

std::string CreateUniqueDirectory(const std::string& folder) {
  std::string base = AddBackslash(folder);
  for (int attempt = 0; attempt < 100000; ++attempt) {
    std::string name = UniqueName(base);
    // mkdir fails when the name exists, so a name another run created in the meantime is retried
    // rather than reused.
    if (mkdir((base + name).c_str(), 0700) == 0) return name;
    // Any error other than EEXIST means the folder cannot be created in, and the result is empty.
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) { return IsDirectory(path); }

bool DeleteDirectory(const std::string& path, bool deleteSelf) {
  struct stat st;
  // lstat, so a link to a folder is rejected rather than emptied through.
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Like clearing the read-only attribute: the owner may always empty the folder.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
  std::vector<std::string> names;
  if (!ListFolder(path, names)) return false;
  bool result = true;
  std::string dir = AddBackslash(path);
  for (const std::string& name : names) {
    std::string full = dir + name;
    struct stat est;
    if (lstat(full.c_str(), &est) != 0) {
      result = false;
    } else if (S_ISDIR(est.st_mode)) {
      if (!DeleteDirectory(full, deleteSelf)) result = false;
    } else if (unlink(full.c_str()) != 0) {
      result = false;
    }
  }
  // The folder itself is removed only when everything below it went.
  if (deleteSelf && result && rmdir(path.c_str()) != 0) result = false;
  return result;
}

std::string AddBackslash(const std::string& path) {
  if (path.empty() || path.back() == PathDelim) return path;
  return path + PathDelim;
}

int32_t FileSizeByName(const std::string& fileName) {
  if (fileName.empty()) return -1;
  std::string full = qvSysUtils::ExpandFileName(fileName);
  std::string pattern = qvSysUtils::ExtractFileName(full);
  struct stat st;
  std::string found;
  // A name that is there as it stands is that entry: on Linux "*" and "?"
  // may be part of a real name, and a wildcard must not pick a neighbour.
  if (pattern.find_first_of("*?") != std::string::npos && lstat(full.c_str(), &st) != 0) {
    std::string dir = qvSysUtils::ExtractFilePath(full);
    std::vector<std::string> names;
    ListFolder(dir, names);
    for (const std::string& n : names)
      if (MatchesFileMask(n, pattern)) {
        found = dir + n;
        break;
      }
    if (found.empty()) return -1;
  } else {
    found = full;
  }
  // stat follows a link; lstat is the fallback, so a dangling link reports its own size.
  if (stat(found.c_str(), &st) != 0 && lstat(found.c_str(), &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) return 0;
  qvSysUtils::CheckFileSize(found, st.st_size);
  return static_cast<int32_t>(st.st_size);
}

bool ForceDirectories(const std::string& pathIn) {
  if (pathIn.empty()) return false;
  std::string path = pathIn;
  // A trailing "/" is dropped, so "a/b/" and "a/b" take the same path.
  if (path.back() == PathDelim) path.pop_back();
  if (path.empty()) return true;  // the root
  if (IsDirectory(path)) return true;
  std::string parent = qvSysUtils::ExtractFilePath(path);
  // A path that is its own parent part ends the recursion.
  if (parent == path) return IsDirectory(path);
  if (!parent.empty()) ForceDirectories(parent);
  // The result of mkdir is not checked; the final IsDirectory decides, which also covers a folder
  // that another process created meanwhile.
  mkdir(path.c_str(), 0777);
  return IsDirectory(path);
}

bool DeleteFileForce(const std::string& fileName) {
  struct stat st;
  if (fileName.empty() || lstat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(fileName.c_str()) == 0;
}

bool CopyFileTo(const std::string& source, const std::string& dest, const TCopyProgressProc& progress,
                bool append) {
  if (!qvSysUtils::FileExists(source)) {
    // errno is set so the caller learns why, as in the other failures.
    errno = ENOENT;
    return false;
  }
  THandle src = OpenFileHandle(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (src == INVALID_HANDLE_VALUE) return false;
  struct stat sst;
  if (fstat(src, &sst) != 0) {
    // errno is saved because closing the handle may overwrite it.
    const int err = errno;
    CloseFileHandle(src);
    errno = err;
    return false;
  }
  try {
    qvSysUtils::CheckFileSize(source, sst.st_size);
  } catch (...) {
    CloseFileHandle(src);
    throw;
  }
  const int32_t size = static_cast<int32_t>(sst.st_size);

  // Open without emptying; empty only once we know it is another file.
  THandle dst = OpenFileHandle(dest, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (dst == INVALID_HANDLE_VALUE) {
    const int err = errno;
    CloseFileHandle(src);
    errno = err;
    return false;
  }
  int err = 0;  // why the copy failed
  struct stat dst_st;
  if (fstat(dst, &dst_st) != 0) err = errno;
  else if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) err = EINVAL;  // the file itself
  else if (append ? lseek(dst, 0, SEEK_END) < 0 : ftruncate(dst, 0) != 0) err = errno;
  if (err == 0) {
    std::unique_ptr<char[]> buffer(new char[CopyBufferSize]);
    int32_t copied = 0;
    // Copies only the size seen at the start; bytes added to the source later are not copied.
    while (copied < size) {
      int32_t want = std::min<int32_t>(CopyBufferSize, size - copied);
      int32_t got = FileRead(src, buffer.get(), want);
      if (got <= 0) {  // a read error, or the source shrank meanwhile
        err = got < 0 ? errno : ENODATA;
        break;
      }
      errno = 0;
      int32_t written = FileWrite(dst, buffer.get(), got);
      if (written != got) {
        // A short write that left errno at 0 is reported as EIO.
        err = errno != 0 ? errno : EIO;
        break;
      }
      copied += written;
      if (progress && !progress(source, dest, written, copied, size)) {
        err = ECANCELED;
        break;
      }
    }
  }
  if (err == 0) {
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time alone and changes only the modification time.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = sst.st_mtim;
    futimens(dst, times);
    fchmod(dst, sst.st_mode & 07777);
  }
  // A write the disk could not take may first show when the file is closed.
  if (close(dst) != 0 && err == 0) err = errno;
  CloseFileHandle(src);
  errno = err;
  return err == 0;
}

uint32_t GetFileAttributesStat(const std::string& path, struct stat& st) {
  if (path.empty() || lstat(path.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  uint32_t attr = 0;
  if (S_ISLNK(st.st_mode)) {
    attr |= FILE_ATTRIBUTE_REPARSE_POINT;
    struct stat target;
    // A dangling link reports REPARSE_POINT with SYSTEM, and st keeps the link's own data.
    if (stat(path.c_str(), &target) != 0) return attr | FILE_ATTRIBUTE_SYSTEM;
    st = target;
  }
  if (S_ISDIR(st.st_mode))
    attr |= FILE_ATTRIBUTE_DIRECTORY;
  else if (S_ISREG(st.st_mode))
    attr |= FILE_ATTRIBUTE_ARCHIVE;
  else
    attr |= FILE_ATTRIBUTE_SYSTEM;
  if (!(st.st_mode & S_IWUSR)) attr |= FILE_ATTRIBUTE_READONLY;
  std::string name = qvSysUtils::ExtractFileName(path);
  // ".profile" is hidden, while "." (length 1) and ".." are not.
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= FILE_ATTRIBUTE_HIDDEN;
  return attr;
}

uint32_t GetFileAttributes(const std::string& path) {
  struct stat st;
  return GetFileAttributesStat(path, st);
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  return chmod(path.c_str(), mode) == 0;
}

bool GetLastWriteTime(const std::string& path, timespec& time) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  time = st.st_mtim;
  return true;
}

bool SetLastWriteTime(const std::string& path, const timespec& time) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = time;
  return !path.empty() && utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

uint32_t DateTimeToFileDate(time_t time) {
  tm t{};
  localtime_r(&time, &t);
  int year = t.tm_year + 1900;
  // Times before 1980 map to the earliest value the format can hold.
  if (year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);  // 1 January 1980, 00:00
  if (year > 2107) year = 2107;
  uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(t.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(t.tm_mday);
  uint32_t tod = (static_cast<uint32_t>(t.tm_hour) << 11) | (static_cast<uint32_t>(t.tm_min) << 5) |
                 static_cast<uint32_t>(t.tm_sec / 2);
  return (date << 16) | tod;
}

namespace {
// The folders (device, inode) that the walk in progress is inside.
std::vector<std::pair<dev_t, ino_t>>& WalkTrail() {
  static std::vector<std::pair<dev_t, ino_t>> trail;
  return trail;
}
}  // namespace

TWalkGuard::TWalkGuard(const std::string& folder) {
  struct stat st;
  // A folder that cannot be stated pushes nothing and still counts as entered.
  if (folder.empty() || stat(folder.c_str(), &st) != 0) return;  // nothing to loop through
  auto& trail = WalkTrail();
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  // stat follows links, so a folder reached again through a link yields the same pair.
  if (std::find(trail.begin(), trail.end(), id) != trail.end()) {
    FEntered = false;
    return;
  }
  trail.push_back(id);
  FPushed = true;
}

TWalkGuard::~TWalkGuard() {
  // Pops the last pair, which holds only while guards end in reverse order of creation, as nested
  // scopes do.
  if (FPushed && !WalkTrail().empty()) WalkTrail().pop_back();
}

bool MatchesFileMask(const std::string& name, const std::string& mask) {
  // Handled here so that "*.*" also matches names without a dot.
  if (mask == "*" || mask == "*.*") return true;
  return qvStrUtils::MatchMask(name, mask, true);
}

}  // namespace qvFileUtils
