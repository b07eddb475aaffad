// The small run-time library the units stand on: exceptions that carry a
// class name, ASCII case rules and the path functions (expand, change the
// extension, folder, name and extension parts, a file-exists test).
//
// Paths are Linux paths: "/" separates folders (PathDelim); a folder name
// that the units hand back ends in "/".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qvSysUtils {

constexpr char PathDelim = '/';

// Base of every exception the units raise; ClassName() is what the build's
// exception report prints.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  virtual const char* ClassName() const { return "Exception"; }
};

// An input-output failure: a file that cannot be opened, read or written.
class EInOutError : public Exception {
public:
  explicit EInOutError(const std::string& message) : Exception(message) {}
  const char* ClassName() const override { return "EInOutError"; }
};

// Memory (or a thread) that could not be had.
class EOutOfMemory : public Exception {
public:
  explicit EOutOfMemory(const std::string& message) : Exception(message) {}
  const char* ClassName() const override { return "EOutOfMemory"; }
};

// Where the last Raise was called: the address the build's exception report
// shows. Every exception of the units and the build is raised through Raise.
extern const void* RaiseAddress;

template <class E>
[[noreturn]] __attribute__((noinline)) void Raise(const std::string& message) {
  RaiseAddress = __builtin_return_address(0);
  throw E(message);
}

// Raises the failure of an action ("write file X") with errno error:
// EOutOfMemory "Not enough memory to write file X" when memory or threads
// could not be had (ENOMEM, EAGAIN), otherwise EInOutError "Cannot write
// file X: " and the reason.
[[noreturn]] __attribute__((noinline)) void RaiseFailure(const std::string& action, int error);

// The package format holds 32-bit sizes: a file of 2 GiB or more is refused.
constexpr int64_t MaxFileSize = 0x7FFFFFFF;
// Raises EInOutError naming the file when size is above MaxFileSize.
void CheckFileSize(const std::string& fileName, int64_t size);

// Case rules. Texts are bytes (UTF-8 in practice): only ASCII letters change
// case, everything else compares byte by byte.
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
int CompareText(const std::string& a, const std::string& b);  // <0, 0, >0
bool SameText(const std::string& a, const std::string& b);

// Removes the characters 0..32 from both ends.
std::string Trim(const std::string& s);

// Path parts. ExtractFilePath keeps the trailing "/", ExtractFileDir does not
// (except for the root), ExtractFileExt gives the last extension with its dot.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);
// Replaces the last extension of the name part (adds it when there is none);
// ext carries its dot (".vsk") or is empty to drop the extension.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// A full path against the current folder, with "." and ".." parts and doubled
// separators resolved by text (symbolic links are not resolved).
std::string ExpandFileName(const std::string& path);
std::string GetCurrentDir();

// True when a file (not a folder) of that path exists; links are followed.
bool FileExists(const std::string& path);

// The description of an errno value.
std::string SysErrorMessage(int error);
// What failed and why: text + ": " + the description of error.
std::string WithReason(const std::string& text, int error);

}  // namespace qvSysUtils
