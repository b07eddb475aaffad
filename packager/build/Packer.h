// TPacker: the build utility's only way to write a package. It binds the
// pack library Pack.dll from the utility's own folder, opens one package,
// adds files and folder trees under stored names ("\" separators) and
// forwards the library's progress reports to the caller's handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Packer {

// The caller's progress handler: file name, block size, bytes processed,
// file size; true to go on.
using TPackProgress = bool (*)(const std::string& FileName, int32_t BlockSize, int32_t Processed,
                               int32_t FileSize);

// The handler of the AddFile call in progress: the library's callback
// carries no context, so one add runs at a time in the process.
extern TPackProgress ProgressHandler;

// The folder of the running program, with a trailing "/".
std::string ProgramDir();

class TPacker {
 public:
  // Loads AppDir + "Pack.dll" (never through the search path), binds
  // "Create", "AddFile" and "Close" and opens the package ArchiveName + ".1".
  // Raises Exception "Can't load pack library", "Important functions was not
  // found in the pack library", or EInOutError when the package cannot be
  // created.
  explicit TPacker(const std::string& ArchiveName);
  // Loads and binds the library as above but leaves the package to Open:
  // the library is checked before anything is deleted or written.
  struct Unopened {};
  TPacker(const std::string& ArchiveName, Unopened);
  // Opens the package (calls "Create"); raises EInOutError with the reason
  // when it cannot be created.
  void Open();
  // Closes the package (when still open) and releases the library.
  ~TPacker();
  TPacker(const TPacker&) = delete;
  TPacker& operator=(const TPacker&) = delete;

  // Adds one file; true when the library took it, otherwise false with
  // errno as the library left it (0 when it gave no reason).
  bool AddFile(const std::string& FileName, const std::string& StoredName, TPackProgress Handler);
  // Adds the files matching Mask and, with Recursive, those of every
  // subfolder whose name matches it; each stored name is the full path
  // without its first PrefixLen characters. Stops at the first file the
  // library refuses (FailedFile names it) and returns false.
  bool AddFolder(const std::string& Mask, bool Recursive, int PrefixLen, TPackProgress Handler);
  // AddFolder with stored names relative to BaseDir.
  bool AddFiles(const std::string& Mask, const std::string& BaseDir, bool Recursive, TPackProgress Handler);

  // A file the folder walks never add (besides the archive name and the
  // package itself): the output program.
  void Exclude(const std::string& FileName);
  // Closes the package now; false, with errno telling why, when the library
  // reports a failure.
  bool Close();

  const std::string& FailedFile() const { return FFailedFile; }
  const std::string& ArchiveName() const { return FArchiveName; }

 private:
  bool IsExcluded(const std::string& FullName) const;
  void Release();

  std::string FArchiveName;
  void* LibHandle = nullptr;
  int32_t (*CreateProc)(const char*) = nullptr;
  int32_t (*AddFileProc)(const char*, const char*,
                         int32_t (*)(const char*, int32_t, int32_t, int32_t, int32_t, const void*)) = nullptr;
  int32_t (*CloseProc)() = nullptr;
  bool FOpen = false;
  std::vector<std::string> FExcluded;
  std::string FFailedFile;
};

// "\" for every "/": a path below a folder as the package stores it.
std::string StoredForm(const std::string& path);

}  // namespace Packer
