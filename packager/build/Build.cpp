#include "Build.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "Packer.h"
#include "Raise.h"
#include "qvCRC32.h"
#include "qvClasses.h"
#include "qvFileFind.h"
#include "qvFileUtils.h"
#include "qvRegIni.h"
#include "qvStrUtils.h"
#include "qvSysUtils.h"
#include "qvUtils.h"
#include "qvUtils2.h"

namespace Build {

const void* RaiseAddress = nullptr;

namespace {

using qvSysUtils::EInOutError;
using qvSysUtils::Exception;

const char* const kBanner = "Vaskel Installer 1.61 build utility";

// The run's state.
std::string AppDir;
std::string ProjectFile;
std::string ImageDir;
std::string ExeFile;
std::string PackageFile;
std::string WorkDir;
std::string InstallerIni;
TStringList LinkList;
int PrefixLen = 0;
uint32_t TotalSize = 0;
uint32_t PresetupSize = 0;
std::string LastFileName;
bool IsConsole = false;
std::unique_ptr<Packer::TPacker> Writer;

// A folder search that is closed however the walk ends.
struct Search {
  qvFileFind::TSearchRecEx Rec;
  int Result;
  Search(const std::string& Mask, uint32_t Include, uint32_t Exclude)
      : Result(qvFileFind::FindFirstRec(Mask, Include, Exclude, Rec)) {}
  ~Search() { qvFileFind::FindCloseRec(Rec); }
  bool Found() const { return Result == 0; }
  void Next() { Result = qvFileFind::FindNextRec(Rec); }
};

// The names of the files directly in Dir that match Mask, in listing order.
std::vector<std::string> FilesIn(const std::string& Dir, const std::string& Mask) {
  std::vector<std::string> names;
  for (Search s(Dir + Mask, 0, 24); s.Found(); s.Next()) names.push_back(s.Rec.Name);
  return names;
}

// The name of the entry of Dir equal to Name ignoring case; empty when none.
std::string FindIgnoringCase(const std::string& Dir, const std::string& Name) {
  std::string found;
  if (DIR* d = ::opendir(Dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (qvSysUtils::SameText(n, Name) && (found.empty() || n == Name)) found = n;
    }
    ::closedir(d);
  }
  return found;
}

// Whether a path is the output program or the package of this run.
bool IsOutputFile(const std::string& Path) {
  struct stat sp {};
  if (Path == ExeFile || Path == PackageFile) return true;
  if (::stat(Path.c_str(), &sp) != 0) return false;
  for (const std::string& out : {ExeFile, PackageFile}) {
    struct stat so {};
    if (::stat(out.c_str(), &so) == 0 && so.st_dev == sp.st_dev && so.st_ino == sp.st_ino) return true;
  }
  return false;
}

std::string ToLocalPath(const std::string& Stored) {
  std::string s = Stored;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

void CopyDirectory(const std::string& SourceDir, const std::string& DestDir, bool Overwrite) {
  const std::string Source = qvFileUtils::AddBackslash(SourceDir);
  const std::string Dest = qvFileUtils::AddBackslash(DestDir);
  qvFileUtils::TWalkGuard walk(Source);  // a folder link back into the tree
  if (!walk.Entered()) return;
  qvFileUtils::ForceDirectories(Dest);
  for (const std::string& name : FilesIn(Source, "*.*")) {
    if (IsOutputFile(Source + name)) continue;
    if (!Overwrite && !FindIgnoringCase(Dest, name).empty()) continue;
    if (!qvFileUtils::CopyFileTo(Source + name, Dest + name, nullptr, false))
      Raise<EInOutError>("Cannot copy file " + Source + name + " to " + Dest);
  }
  std::vector<std::string> folders;
  for (Search s(Source + "*.*", 16, 0); s.Found(); s.Next()) folders.push_back(s.Rec.Name);
  for (const std::string& name : folders) CopyDirectory(Source + name, Dest + name, Overwrite);
}

void WriteFileInfo(const std::string& FileName, const std::string& Key) {
  if (!qvSysUtils::FileExists(FileName) || IsOutputFile(FileName)) return;
  std::string Version;
  qvUtils2::GetFileVersionStr(FileName, Version);
  std::string Value = std::to_string(qvFileUtils::FileSizeByName(FileName));
  if (!Version.empty()) Value += "," + Version;
  qvRegIni::IniWriteString(InstallerIni, "FileInfo", Key, Value);
}

void CollectFileInfo(const std::string& DirName, std::size_t Start) {
  const std::string Dir = qvFileUtils::AddBackslash(DirName);
  qvFileUtils::TWalkGuard walk(Dir);  // a folder link back into the tree
  if (!walk.Entered()) return;
  for (const std::string& name : FilesIn(Dir, "*.*"))
    WriteFileInfo(Dir + name, Packer::StoredForm((Dir + name).substr(Start - 1)));
  std::vector<std::string> folders;
  for (Search s(Dir + "*.*", 16, 0); s.Found(); s.Next()) folders.push_back(s.Rec.Name);
  for (const std::string& name : folders) CollectFileInfo(Dir + name, Start);
}

void GetFilesInfo() {
  const std::string DataDir = qvFileUtils::AddBackslash(ImageDir + "Data");
  if (qvFileUtils::DirectoryExists(DataDir)) CollectFileInfo(DataDir, DataDir.size() + 1);
  for (int i = 0; i < LinkList.Count(); ++i)
    if (qvStrUtils::MatchMask(LinkList[i], "Data\\*", true))
      WriteFileInfo(qvStrUtils::ValuePart(LinkList[i]), qvStrUtils::NamePart(LinkList[i]).substr(5));
}

// Why a file did not go into the package: a folder entry that leads nowhere
// (a dangling link) or cannot be read is named as such, not as a refusal.
[[noreturn]] void NotAdded(const std::string& FileName) {
  if (!qvSysUtils::FileExists(FileName)) Raise<EInOutError>("File " + FileName + " is not found");
  if (::access(FileName.c_str(), R_OK) != 0) Raise<EInOutError>("Cannot read file " + FileName);
  Raise<EInOutError>("The pack library refused the file " + FileName);
}

// The links whose line matches Mask, handed to the writer under their stored
// names; a link the library refuses ends the run.
void AddLinks(const char* Mask) {
  PrefixLen = 0;
  for (int i = 0; i < LinkList.Count(); ++i) {
    if (!qvStrUtils::MatchMask(LinkList[i], Mask, true)) continue;
    const std::string Source = qvStrUtils::ValuePart(LinkList[i]);
    if (!Writer->AddFile(Source, qvStrUtils::NamePart(LinkList[i]), AddingProgress))
      NotAdded(Source);
  }
}

void AddTree(const std::string& Base, const char* Folder) {
  if (!Writer->AddFiles(Base + Folder + "/*.*", Base, true, AddingProgress))
    NotAdded(Writer->FailedFile());
}

void CompressPresetup() {
  WriteLine("Compressing presetup files:");
  PrefixLen = static_cast<int>(WorkDir.size()) + 9;
  TotalSize = 0;
  AddTree(WorkDir, "Presetup");
  AddLinks("Presetup\\*");
  PresetupSize = TotalSize;
}

void CompressData() {
  WriteLine("Compressing data files:");
  PrefixLen = static_cast<int>(ImageDir.size()) + 5;
  if (qvFileUtils::DirectoryExists(ImageDir + "Data")) AddTree(ImageDir, "Data");
  AddLinks("Data\\*");
}

void ConvertToSFX() {
  WriteLine("Converting to SFX...");
  const std::string Stub = AppDir + "Vask.sfx";
  if (!qvSysUtils::FileExists(Stub)) Raise<EInOutError>("The stub " + Stub + " is not found");
  if (!qvFileUtils::CopyFileTo(Stub, ExeFile, nullptr, false))
    Raise<EInOutError>("Cannot write file " + ExeFile);
  if (!qvFileUtils::CopyFileTo(PackageFile, ExeFile, nullptr, true))
    Raise<EInOutError>("Cannot write file " + ExeFile);
}

void AppendPresetupSize() {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(PresetupSize >> (8 * i));
  int fd = ::open(ExeFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  bool ok = fd >= 0 && ::write(fd, b, 4) == 4;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) Raise<EInOutError>("Cannot write file " + ExeFile);
}

off_t SizeOf(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 ? st.st_size : -1;
}

void AppendCRC() {
  const off_t before = SizeOf(ExeFile);
  if (!qvCRC32::AppendCRC32(ExeFile) || before < 0 || SizeOf(ExeFile) != before + 4) Raise<EInOutError>("Cannot write file " + ExeFile);
}

// The output program runs wherever it can be read.
void MakeExecutable(const std::string& Path) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return;
  mode_t mode = st.st_mode | S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  ::chmod(Path.c_str(), mode & 07777);
}

int InputError(const std::string& Message) {
  qvUtils::ErrorBox(Message);
  return ExitInputError;
}

// Whether a stored path has a ".." part ("\\" and "/" both separate parts).
bool ClimbsOut(const std::string& Stored) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= Stored.size(); ++i) {
    if (i == Stored.size() || Stored[i] == '\\' || Stored[i] == '/') {
      if (Stored.compare(start, i - start, "..") == 0 && i - start == 2) return true;
      start = i + 1;
    }
  }
  return false;
}

// Steps 10 to 19, between the creation and the removal of the work folder.
void BuildInWorkDir() {
  // The project's links; the image's own file wins over a link.
  qvRegIni::IniReadSectionValues(ProjectFile, "FileLinks", LinkList);
  for (int i = LinkList.Count() - 1; i >= 0; --i)
    if (qvSysUtils::FileExists(ImageDir + ToLocalPath(qvStrUtils::NamePart(LinkList[i])))) LinkList.Delete(i);
  for (int i = 0; i < LinkList.Count(); ++i) {
    const std::string& Line = LinkList[i];
    if (!qvStrUtils::MatchMask(Line, "Presetup\\*", true) && !qvStrUtils::MatchMask(Line, "Data\\*", true))
      continue;
    const std::string Stored = qvStrUtils::NamePart(Line);
    // A stored path that names a folder, or climbs out of its folder, would
    // give a program that the stub refuses to unpack: refused here instead.
    if (Stored.back() == '\\' || Stored.back() == '/') Raise<Exception>("The link " + Line + " names no file");
    if (ClimbsOut(Stored)) Raise<Exception>("The link " + Line + " climbs out of its folder");
    if (!qvSysUtils::FileExists(qvStrUtils::ValuePart(Line)))
      Raise<EInOutError>("File " + qvStrUtils::ValuePart(Line) + " of the link " + Stored + " is not found");
  }

  WriteLine("Building presetup directory...");
  const std::string Presetup = WorkDir + "Presetup/";
  CopyDirectory(ImageDir + "Presetup", Presetup, true);
  CopyDirectory(AppDir + "Presetup", Presetup, false);
  std::string IniName = FindIgnoringCase(Presetup, "Vask.ini");
  InstallerIni = Presetup + (IniName.empty() ? "Vask.ini" : IniName);
  if (!IniName.empty()) {
    // A read-only image file gives a read-only copy; the build writes to it.
    uint32_t attr = qvFileUtils::GetFileAttributes(InstallerIni);
    if (attr != qvFileUtils::INVALID_FILE_ATTRIBUTES)
      qvFileUtils::SetFileAttributes(InstallerIni, attr & ~qvFileUtils::FILE_ATTRIBUTE_READONLY);
  }

  {
    // Languages: keep the listed codes and ENU.
    TStringList Languages;
    qvStrUtils::SplitWords(qvSysUtils::UpperCase(qvRegIni::IniReadString(InstallerIni, "Config", "Languages", "")),
                           Languages, qvStrUtils::CharSet(","));
    for (const std::string& name : FilesIn(Presetup, "*.lng")) {
      const std::string Code = qvSysUtils::UpperCase(qvSysUtils::ChangeFileExt(name, ""));
      if (Languages.IndexOf(Code) < 0 && Code != "ENU") qvFileUtils::DeleteFileForce(Presetup + name);
    }
    // The uninstaller stays only when asked for.
    if (!qvRegIni::IniReadBool(InstallerIni, "Config", "Uninstall", false)) {
      // Every spelling of the name: Linux can hold more than one.
      for (const std::string& Un : FilesIn(Presetup, "UnVask.exe")) qvFileUtils::DeleteFileForce(Presetup + Un);
    }
    WriteLine("Getting files information...");
    GetFilesInfo();
  }

  qvRegIni::CloseAllIniFiles();
  qvFileUtils::DeleteFileForce(PackageFile);
  qvFileUtils::DeleteFileForce(ExeFile);
  try {
    WriteLine("Creating package...");
    Writer = std::make_unique<Packer::TPacker>(qvSysUtils::ChangeFileExt(PackageFile, ""));
    Writer->Exclude(ExeFile);
    try {
      CompressPresetup();
      CompressData();
    } catch (...) {
      WriteLine("Closing package...");
      Writer.reset();
      throw;
    }
    WriteLine("Closing package...");
    bool closed = Writer->Close();
    Writer.reset();
    if (!closed) Raise<EInOutError>("Cannot write file " + PackageFile);

    ConvertToSFX();
    qvFileUtils::DeleteFileForce(PackageFile);
    AppendPresetupSize();
    WriteLine("Calculating CRC...");
    AppendCRC();
    MakeExecutable(ExeFile);
  } catch (...) {
    // No partial package or program is left behind.
    Writer.reset();
    qvFileUtils::DeleteFileForce(ExeFile);
    qvFileUtils::DeleteFileForce(PackageFile);
    throw;
  }
}

int DoRun(int argc, char** argv) {
  qvUtils::MsgBoxFlags = 0x10000;
  if (IsConsole) {
    std::fputs("\033]0;", stdout);
    std::fputs(kBanner, stdout);
    std::fputs("\007", stdout);
  }
  WriteLine("");
  WriteLine(kBanner);
  WriteLine(std::string(34, '='));

  AppDir = Packer::ProgramDir();
  if (argc < 2) return InputError("Data file (*.vsk) was not specified!");

  ProjectFile = qvSysUtils::ExpandFileName(qvSysUtils::ChangeFileExt(argv[1], ".vsk"));
  if (!qvSysUtils::FileExists(ProjectFile)) return InputError("File " + ProjectFile + " is not found!");

  const std::string ImagePath = qvRegIni::IniReadString(ProjectFile, "Config", "ImagePath", "");
  ImageDir = ImagePath.empty() ? std::string() : qvFileUtils::AddBackslash(qvSysUtils::ExpandFileName(ImagePath));
  if (ImageDir.empty() || !qvFileUtils::DirectoryExists(ImageDir))
    return InputError("Image directory is not exists!");

  qvFileUtils::ForceDirectories(ImageDir + "Presetup");

  std::string ExeName = qvRegIni::IniReadString(ProjectFile, "Config", "ExeName", "");
  if (ExeName.empty()) ExeName = "Setup";
  if (!qvSysUtils::SameText(qvSysUtils::ExtractFileExt(ExeName), ".exe")) ExeName += ".exe";
  ExeFile = qvSysUtils::ExpandFileName(ExeName);
  PackageFile = qvSysUtils::ChangeFileExt(ExeFile, ".1");

  if (!qvFileUtils::DirectoryExists(ImageDir + "Presetup")) return InputError("Presetup directory is not exists!");

  // The output folder must exist and take new files before anything is done.
  const std::string OutDir = qvSysUtils::ExtractFilePath(ExeFile);
  if (!qvFileUtils::DirectoryExists(OutDir)) Raise<EInOutError>("Output directory " + OutDir + " is not exists");
  if (::access(OutDir.c_str(), W_OK | X_OK) != 0)
    Raise<EInOutError>("Output directory " + OutDir + " cannot be written");

  const std::string TempDir = qvUtils::GetTempDir();
  qvFileUtils::ForceDirectories(TempDir);
  const std::string WorkName = qvFileUtils::CreateUniqueDirectory(TempDir);
  if (WorkName.empty()) Raise<EInOutError>("Cannot create a work directory in " + TempDir);
  WorkDir = qvFileUtils::AddBackslash(TempDir + WorkName);
  LinkList.Clear();
  try {
    BuildInWorkDir();
  } catch (...) {
    LinkList.Clear();
    qvRegIni::CloseAllIniFiles();
    qvFileUtils::DeleteDirectory(WorkDir, true);
    throw;
  }
  LinkList.Clear();
  qvFileUtils::DeleteDirectory(WorkDir, true);

  WriteLine("Package build completed.");
  return ExitOk;
}

}  // namespace

void WriteLine(const std::string& Text) {
  std::string line = Text + "\n";
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0)
    Raise<EInOutError>("Cannot write to standard output");
}

int64_t Percent(int32_t Processed, int32_t FileSize) {
  // Processed / FileSize * 100 rounded to the nearest integer, halves to
  // even, in exact integer arithmetic: a double would turn 23/40 (57.5) into
  // 57.49999... and print 57 in place of 58.
  const int64_t num = static_cast<int64_t>(Processed) * 100;
  const int64_t den = FileSize;
  if (den <= 0) return 0;  // no size to take a share of (a library's slip)
  int64_t q = num / den, r = num % den;
  if (r < 0) {  // floor division for a negative count
    r += den;
    --q;
  }
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return q;
}

bool AddingProgress(const std::string& FileName, int32_t BlockSize, int32_t Processed, int32_t FileSize) {
  TotalSize += static_cast<uint32_t>(BlockSize);
  if (FileName == LastFileName) {
    if (IsConsole) std::fputs("\033[A\r", stdout);
  } else {
    LastFileName = FileName;
  }
  const std::string Shown =
      qvStrUtils::StrToOem(static_cast<int>(FileName.size()) > PrefixLen ? FileName.substr(PrefixLen) : "");
  std::string Line = qvStrUtils::PadRight(' ', "  Adding " + Shown + "  ", 60);
  if (Processed < FileSize) {
    Line += std::to_string(Percent(Processed, FileSize)) + "%";
  } else {
    Line += "Ok  ";
  }
  WriteLine(Line);
  return true;
}

std::string ExceptionReport(const std::exception& E) {
  std::string ClassName = "Exception";
  if (auto* qe = dynamic_cast<const Exception*>(&E)) ClassName = qe->ClassName();
  else if (dynamic_cast<const std::bad_alloc*>(&E)) ClassName = "EOutOfMemory";
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string Module =
      n > 0 ? qvSysUtils::ExtractFileName(std::string(self, static_cast<std::size_t>(n))) : "build";
  uintptr_t Offset = 0;
  Dl_info info{};
  if (RaiseAddress && ::dladdr(RaiseAddress, &info) && info.dli_fbase)
    Offset = reinterpret_cast<uintptr_t>(RaiseAddress) - reinterpret_cast<uintptr_t>(info.dli_fbase);
  char head[512];
  std::snprintf(head, sizeof head, "Exception %s in module %s at %08X.", ClassName.c_str(), Module.c_str(),
                static_cast<unsigned>(Offset & 0xFFFFFFFFu));
  std::string Message = E.what();
  if (!Message.empty() && Message.back() != '.') Message += ".";
  return std::string(head) + "\n" + Message + "\n";
}

int Run(int argc, char** argv) {
  // Output into a pipe whose reader has gone is a failed write like any
  // other: it raises, the work folder is removed and no partial output stays.
  // The default signal would end the process on the spot instead.
  std::signal(SIGPIPE, SIG_IGN);
  IsConsole = ::isatty(STDOUT_FILENO) == 1;
  RaiseAddress = nullptr;
  try {
    return DoRun(argc, argv);
  } catch (const std::exception& E) {
    std::string report = ExceptionReport(E);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    return ExitException;
  }
}

}  // namespace Build
