#include "Build.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Packer.h"
#include "Raise.h"
#include "WorkFolder.h"
#include "elf_image.h"
#include "vpk_format.h"
#include "vpk_names.h"
#include "vpk_signals.h"
#include "vpk_system.h"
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
std::string PresetupDir;  // the image's Presetup folder, as spelled in the image
std::string DataDir;      // the image's Data folder, as spelled in the image (may not exist)
mode_t StubMode = 0755;
int64_t StubSize = 0;

// One file to pack: its source, its stored name, its size and last-write
// time when it was listed (a data file's [FileInfo] entry was taken from
// them), and how many leading characters of the source its progress line
// leaves out.
struct PackItem {
  std::string Source, Stored;
  int64_t Size;
  timespec MTime;
  int Prefix;
};
std::vector<PackItem> PresetupItems, DataItems;

// What made the library stop the file being added: the file changed since
// it was listed, or the package reached the size the program may not pass.
const PackItem* Packing = nullptr;
int64_t PackingSize = -1;     // the size the library found, when not the one listed
int64_t PackageReached = -1;  // the package's size when it grew too large

// What the run is doing, for the report when memory runs out ("Not enough
// memory to ..."); the file being packed says more while there is one.
const char* Doing = "start";
// A failure inside the progress handler, raised once the library has
// returned: an exception must not cross the library's frames.
std::exception_ptr ProgressFailure;
bool ProgressOutOfMemory = false;

// A signal that asks the run to stop (every signal that would end the
// process, vpk_signals.h); the run raises at its next step and cleans up
// as after any exception. Signals counts every one that came, so that a
// write can tell whether one interrupted it.
volatile sig_atomic_t StopSignal = 0;
volatile sig_atomic_t Signals = 0;

void OnStopSignal(int sig) {
  StopSignal = sig;
  Signals = Signals + 1;
}

// Writes Text to standard output whole, going on after a short write or an
// interruption, unless a signal came meanwhile (a reader that does not read
// must not keep a stopped run waiting); false with errno set.
bool WriteOut(const std::string& Text) {
  const sig_atomic_t before = Signals;
  const char* p = Text.data();
  std::size_t n = Text.size();
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR && Signals == before) continue;
    if (w == 0) errno = EIO;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::string StopText() { return std::string("The build was stopped by ") + vpk::SignalName(StopSignal).text; }

// What the build says when a signal stopped it, and nothing else: a stop
// is no failure of the program's, and has no exception report.
std::string StopReport() { return StopText() + ".\n"; }

// Raises once a stop signal has come; the run cleans up on the way out.
void CheckStop() {
  if (StopSignal != 0) Raise<Exception>(StopText());
}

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

// A folder the run must walk; one that cannot be read is an error, never
// a folder without files.
void CheckReadableFolder(const std::string& Dir) {
  DIR* d = ::opendir(Dir.c_str());
  if (!d) Raise<EInOutError>("Cannot read folder " + Dir + ": " + std::strerror(errno));
  ::closedir(d);
}

// A file the run is going to copy, record or pack: it must be a regular
// file that can be read. A pipe, socket or device would hang the run or
// give no file; it is refused before it is opened. What it leads to.
struct stat CheckPackableFile(const std::string& Path) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) {
    const int err = errno;
    struct stat lst {};
    const bool link = ::lstat(Path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if (err == ELOOP) Raise<EInOutError>("File " + Path + " is a loop of symbolic links");
    if (err != ENOENT && err != ENOTDIR) qvSysUtils::RaiseFailure("read file " + Path, err);
    if (link) Raise<EInOutError>("File " + Path + " is a symbolic link to a file that is not found");
    Raise<EInOutError>("File " + Path + " is not found");
  }
  if (S_ISFIFO(st.st_mode)) Raise<EInOutError>("File " + Path + " is a named pipe, not a regular file");
  if (S_ISSOCK(st.st_mode)) Raise<EInOutError>("File " + Path + " is a socket, not a regular file");
  if (!S_ISREG(st.st_mode)) Raise<EInOutError>("File " + Path + " is a device, not a regular file");
  if (::access(Path.c_str(), R_OK) != 0) Raise<EInOutError>("Cannot read file " + Path + ": " + std::strerror(errno));
  return st;
}

struct FoundFile {
  std::string Name;
  struct stat St;  // what the name leads to
};

// A name of a file or folder the run walks: "\\" separates folders in the
// package and in the installer, so a name holding one cannot be packed as
// it is ("x\\y" would come out as the file y in the folder x).
void CheckEntryName(const char* Kind, const std::string& Dir, const std::string& Name) {
  if (Name.find('\\') != std::string::npos)
    Raise<EInOutError>(std::string(Kind) + " " + Dir + Name +
                       " cannot be packed: its name holds \"\\\", which the installer takes for a folder separator");
}

// The files directly in Dir that match Mask, in listing order; each one
// checked with CheckPackableFile.
std::vector<FoundFile> FilesIn(const std::string& Dir, const std::string& Mask) {
  std::vector<FoundFile> files;
  for (Search s(Dir + Mask, 0, 24); s.Found(); s.Next()) files.push_back({s.Rec.Name, CheckPackableFile(Dir + s.Rec.Name)});
  return files;
}

// The folders directly in Dir, in listing order.
std::vector<std::string> FoldersIn(const std::string& Dir) {
  std::vector<std::string> names;
  for (Search s(Dir + "*.*", 16, 0); s.Found(); s.Next()) names.push_back(s.Rec.Name);
  return names;
}

// The files and the folders of a folder whose tree goes into the package,
// each with a name the package can hold.
std::vector<FoundFile> PackedFilesIn(const std::string& Dir) {
  std::vector<FoundFile> files = FilesIn(Dir, "*.*");
  for (const FoundFile& file : files) CheckEntryName("File", Dir, file.Name);
  return files;
}
std::vector<std::string> PackedFoldersIn(const std::string& Dir) {
  std::vector<std::string> names = FoldersIn(Dir);
  for (const std::string& name : names) CheckEntryName("Folder", Dir, name);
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

// The folder of the image named Name in any case ("data" copied from
// Windows is the image's Data); empty when there is none. Two spellings of
// it are an error: which one is meant cannot be told.
std::string ImageFolder(const std::string& Name) {
  std::vector<std::string> found;
  for (const std::string& n : FoldersIn(ImageDir))
    if (qvSysUtils::SameText(n, Name)) found.push_back(n);
  if (found.size() > 1)
    Raise<EInOutError>("The image directory " + ImageDir + " holds both " + found[0] + " and " + found[1] +
                       ": only one folder " + Name + " may be there");
  return found.empty() ? std::string() : found[0];
}

// The file of Base at a stored path ("\" separators), each part found
// without regard to case; empty when there is none.
std::string FindPathIgnoringCase(const std::string& Base, const std::string& Stored) {
  std::string path = qvFileUtils::AddBackslash(Base);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= Stored.size(); ++i) {
    if (i < Stored.size() && Stored[i] != '\\' && Stored[i] != '/') continue;
    const std::string part = Stored.substr(start, i - start);
    start = i + 1;
    if (part.empty()) continue;
    const std::string name = FindIgnoringCase(path, part);
    if (name.empty()) return {};
    path += name + (i < Stored.size() ? "/" : "");
  }
  return path;
}

// The output program and the package of this run as files on disk, taken
// before each walk: the walks never copy, record or pack them.
std::vector<std::pair<dev_t, ino_t>> OutputIds;

void RememberOutputs() {
  OutputIds.clear();
  for (const std::string& out : {ExeFile, PackageFile}) {
    struct stat so {};
    if (::stat(out.c_str(), &so) == 0) OutputIds.emplace_back(so.st_dev, so.st_ino);
  }
}

// Whether a file (Path, leading to st) is the output program or the package.
bool IsOutputFile(const std::string& Path, const struct stat& st) {
  if (Path == ExeFile || Path == PackageFile) return true;
  for (const auto& id : OutputIds)
    if (id.first == st.st_dev && id.second == st.st_ino) return true;
  return false;
}

void CopyDirectory(const std::string& SourceDir, const std::string& DestDir, bool Overwrite) {
  const std::string Source = qvFileUtils::AddBackslash(SourceDir);
  const std::string Dest = qvFileUtils::AddBackslash(DestDir);
  qvFileUtils::TWalkGuard walk(Source);  // a folder link back into the tree
  if (!walk.Entered()) return;
  const bool fresh = !qvFileUtils::DirectoryExists(Dest);
  qvFileUtils::ForceDirectories(Dest);
  // A folder the copy makes takes its source's mode, which the pack library
  // packs with it (the set-group bit too); the owner keeps every right on
  // it, as the run writes into it and removes it.
  struct stat folder {};
  if (fresh && ::stat(Source.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
    ::chmod(Dest.c_str(), (folder.st_mode & vpk::kFolderModeBits) | S_IRWXU);
  if (qvFileUtils::DirectoryExists(Source)) CheckReadableFolder(Source);
  for (const FoundFile& file : PackedFilesIn(Source)) {
    CheckStop();
    const std::string& name = file.Name;
    if (IsOutputFile(Source + name, file.St)) continue;
    if (!Overwrite && !FindIgnoringCase(Dest, name).empty()) continue;
    if (!qvFileUtils::CopyFileTo(Source + name, Dest + name, nullptr, false))
      qvSysUtils::RaiseFailure("copy file " + Source + name + " to " + Dest, errno);
  }
  for (const std::string& name : PackedFoldersIn(Source)) {
    // A folder that is there in another case is the same folder, as it
    // would be on Windows (the image's own copy keeps its names as they are).
    const std::string there = Overwrite ? std::string() : FindIgnoringCase(Dest, name);
    CopyDirectory(Source + name, Dest + (there.empty() ? name : there), Overwrite);
  }
}

void WriteFileInfoValue(const std::string& FileName, const std::string& Key, int64_t Size) {
  std::string Version;
  qvUtils2::GetFileVersionStr(FileName, Version);
  std::string Value = std::to_string(Size);
  if (!Version.empty()) Value += "," + Version;
  qvRegIni::IniWriteString(InstallerIni, "FileInfo", Key, Value);
}

// Records the files of the image's Data folder and lists them for packing,
// in one walk: the files of a folder before its subfolders, both by name.
void CollectFileInfo(const std::string& DirName, std::size_t Start) {
  const std::string Dir = qvFileUtils::AddBackslash(DirName);
  qvFileUtils::TWalkGuard walk(Dir);  // a folder link back into the tree
  if (!walk.Entered()) return;
  CheckReadableFolder(Dir);
  for (const FoundFile& file : PackedFilesIn(Dir)) {
    CheckStop();
    const std::string Full = Dir + file.Name;
    if (IsOutputFile(Full, file.St)) continue;
    const std::string Key = Packer::StoredForm(Full.substr(Start - 1));
    WriteFileInfoValue(Full, Key, file.St.st_size);
    DataItems.push_back({Full, "Data\\" + Key, static_cast<int64_t>(file.St.st_size), file.St.st_mtim,
                         static_cast<int>(Start - 1)});
  }
  for (const std::string& name : PackedFoldersIn(Dir)) CollectFileInfo(Dir + name, Start);
}

// The links whose line matches Mask ("Presetup\\*", "Data\\*"), under their
// stored names with the folder spelled as the package spells it; each data
// link's [FileInfo] entry is written from what is listed.
void ListLinks(const std::string& Mask, const std::string& Folder, std::vector<PackItem>& Items) {
  for (int i = 0; i < LinkList.Count(); ++i) {
    if (!qvStrUtils::MatchMask(LinkList[i], Mask, true)) continue;
    const std::string Source = qvStrUtils::ValuePart(LinkList[i]);
    const std::string Stored = qvStrUtils::NamePart(LinkList[i]).substr(Folder.size());
    const struct stat st = CheckPackableFile(Source);
    qvSysUtils::CheckFileSize(Source, st.st_size);
    if (IsOutputFile(Source, st)) continue;
    if (Folder == "Data\\") WriteFileInfoValue(Source, Stored, st.st_size);
    Items.push_back({Source, Folder + Stored, static_cast<int64_t>(st.st_size), st.st_mtim, 0});
  }
}

void GetFilesInfo() {
  RememberOutputs();
  DataItems.clear();
  if (!DataDir.empty()) CollectFileInfo(DataDir, DataDir.size() + 1);
  ListLinks("Data\\*", "Data\\", DataItems);
}

// The files of a folder tree, stored under Stored ("Presetup\\", "Data\\"):
// the files of a folder before its subfolders, both by name.
void ListTree(const std::string& DirName, const std::string& Stored, int Prefix, std::vector<PackItem>& Items) {
  const std::string Dir = qvFileUtils::AddBackslash(DirName);
  qvFileUtils::TWalkGuard walk(Dir);  // a folder link back into the tree
  if (!walk.Entered()) return;
  CheckReadableFolder(Dir);
  for (const FoundFile& file : PackedFilesIn(Dir)) {
    CheckStop();
    if (IsOutputFile(Dir + file.Name, file.St)) continue;
    Items.push_back({Dir + file.Name, Stored + file.Name, static_cast<int64_t>(file.St.st_size), file.St.st_mtim, Prefix});
  }
  for (const std::string& name : PackedFoldersIn(Dir)) ListTree(Dir + name, Stored + name + "\\", Prefix, Items);
}

// Names that differ only in case are one name to the installer (its
// [FileInfo] keys and the file names of Windows ignore case). Two files or
// folders of the image under such names end the run, naming both; a link
// takes the spelling of the file or folder already there, so that it
// replaces that file, or goes into that folder, as it would on Windows.
void CheckCaseTwins() {
  std::map<std::string, std::string> spelled;  // upper-cased stored path -> as first spelled
  for (auto* items : {&PresetupItems, &DataItems}) {
    for (PackItem& item : *items) {
      std::vector<std::string> parts;
      if (!vpk::SplitName(item.Stored, parts).empty()) continue;  // refused in ListPackage
      std::string path;
      for (const std::string& part : parts) {
        path += (path.empty() ? "" : "\\") + part;
        const auto [at, added] = spelled.emplace(qvSysUtils::UpperCase(path), path);
        if (added || at->second == path) continue;
        if (item.Prefix != 0)
          Raise<EInOutError>("The files to pack hold both " + at->second + " and " + path +
                             ": names that differ only in case are one name to the installer");
        path = at->second;
      }
      item.Stored = path;
    }
  }
}

// Bytes of the package's directory entry of a stored name.
int64_t DirectoryEntrySize(const std::string& Stored) {
  return static_cast<int64_t>(vpk::kEntryFixedSize + Stored.size());
}

// Every file the package will hold (the data files were listed with their
// [FileInfo] entries), checked before the earlier output is deleted: names
// the installation program can extract, no two names that are one to the
// installer, no name both a file and a folder, and a directory the
// installation program takes. How large the program comes out is only known
// as it is packed: see CheckPackageSize.
void ListPackage() {
  RememberOutputs();
  PresetupItems.clear();
  ListTree(WorkDir + "Presetup", "Presetup\\", static_cast<int>(WorkDir.size()) + 9, PresetupItems);
  ListLinks("Presetup\\*", "Presetup\\", PresetupItems);
  CheckCaseTwins();

  vpk::NameSet names;
  std::map<std::string, std::string> spelledAs;  // a name's parts -> its spelling, for a replaced name
  int64_t directory = 0;
  for (const auto* items : {&PresetupItems, &DataItems}) {
    for (const PackItem& item : *items) {
      std::vector<std::string> parts;
      const std::string why = vpk::SplitName(item.Stored, parts);
      if (!why.empty()) Raise<EInOutError>("File " + item.Source + " cannot be packed as " + item.Stored + ": " + why);
      std::string key;
      for (const std::string& part : parts) key += part + '\0';
      switch (names.Check(parts)) {
        case vpk::NameSet::Clash::FileAndFolder:
          Raise<EInOutError>("File " + item.Source + " cannot be packed as " + item.Stored +
                             ": the package holds that name both as a file and as a folder");
        case vpk::NameSet::Clash::Same:  // a link stands in for the file of its name
          directory -= DirectoryEntrySize(spelledAs[key]);
          break;
        case vpk::NameSet::Clash::None:
          break;
      }
      names.Insert(parts);
      spelledAs[key] = item.Stored;
      directory += DirectoryEntrySize(item.Stored);
    }
  }
  if (directory > static_cast<int64_t>(vpk::kMaxDirectorySize))
    Raise<EInOutError>("The installation program would hold too many files: their list takes " +
                       std::to_string(directory) + " bytes, more than the " +
                       std::to_string(vpk::kMaxDirectorySize >> 20) + " MiB an installation program may hold");
}

// Whether the installation program (stub, package, presetup size and
// CRC-32) stays within MaxFileSize bytes with a package of PackageBytes:
// the units, and the installer's 32-bit sizes, take no larger file.
bool ProgramFits(int64_t PackageBytes) { return StubSize + PackageBytes + 8 <= qvSysUtils::MaxFileSize; }

// Raises, naming the size, when a package of PackageBytes makes the program
// too large; While tells when the package reached that size (empty: it is
// complete).
void CheckPackageSize(int64_t PackageBytes, const std::string& While) {
  if (ProgramFits(PackageBytes)) return;
  const int64_t program = StubSize + PackageBytes + 8;
  if (While.empty())
    Raise<EInOutError>("The installation program would exceed 2 GiB: it would take " + std::to_string(program) +
                       " bytes");
  Raise<EInOutError>("The installation program would exceed 2 GiB: its package had reached " +
                     std::to_string(PackageBytes) + " bytes " + While);
}

off_t SizeOf(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The file just packed changed since it was listed: its [FileInfo] entry,
// or the size the build took, would not tell the truth. Seen: the size the
// library found, or -1.
void CheckUnchanged(const PackItem& Item, int64_t Seen) {
  struct stat st {};
  if (::stat(Item.Source.c_str(), &st) != 0)
    Raise<EInOutError>("File " + Item.Source + " was removed while the build ran");
  const int64_t now = Seen >= 0 && Seen != Item.Size ? Seen : static_cast<int64_t>(st.st_size);
  if (now != Item.Size)
    Raise<EInOutError>("File " + Item.Source + " changed while the build ran: it held " + std::to_string(Item.Size) +
                       " bytes when the build listed it and holds " + std::to_string(now) + " now");
  if (st.st_mtim.tv_sec != Item.MTime.tv_sec || st.st_mtim.tv_nsec != Item.MTime.tv_nsec)
    Raise<EInOutError>("File " + Item.Source +
                       " changed while the build ran: it was written to after the build listed it");
}

// Hands the items to the writer; a file the library refuses, or that
// changed since it was listed, ends the run.
void AddItems(const std::vector<PackItem>& Items) {
  for (const PackItem& item : Items) {
    CheckStop();
    PrefixLen = item.Prefix;
    Packing = &item;
    PackingSize = PackageReached = -1;
    ProgressFailure = nullptr;
    ProgressOutOfMemory = false;
    const bool added = Writer->AddFile(item.Source, item.Stored, AddingProgress);
    const int err = errno;
    Packing = nullptr;
    CheckStop();
    if (ProgressFailure) std::rethrow_exception(std::exchange(ProgressFailure, nullptr));
    if (ProgressOutOfMemory) qvSysUtils::RaiseFailure("pack file " + item.Source + " into " + PackageFile, ENOMEM);
    if (PackageReached >= 0) CheckPackageSize(PackageReached, "while " + item.Source + " was being packed");
    CheckUnchanged(item, PackingSize);
    if (!added) {
      CheckPackableFile(item.Source);
      if (err == 0) Raise<EInOutError>("The pack library refused the file " + item.Source);
      qvSysUtils::RaiseFailure("pack file " + item.Source + " into " + PackageFile, err);
    }
  }
  PrefixLen = 0;
}

void CompressPresetup() {
  Doing = "pack the presetup files";
  WriteLine("Compressing presetup files:");
  TotalSize = 0;
  AddItems(PresetupItems);
  PresetupSize = TotalSize;
}

void CompressData() {
  Doing = "pack the data files";
  WriteLine("Compressing data files:");
  AddItems(DataItems);
}

// The stub must be a bare installer stub: an ELF program whose own image
// ends where the file ends. Anything else gives a program that cannot run.
// It must read the package format this build writes, as the formats it
// names in its note say: the error text when it does not (a stub of another
// release), or empty.
std::string CheckStub() {
  const std::string Stub = AppDir + "Vask.sfx";
  struct stat st {};
  if (::stat(Stub.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) Raise<EInOutError>("The stub " + Stub + " is not found");
  StubMode = st.st_mode & 07777;
  qvSysUtils::CheckFileSize(Stub, st.st_size);
  errno = 0;
  std::ifstream in(Stub, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if ((!in.eof() && in.fail()) || !in.is_open())
    qvSysUtils::RaiseFailure("read file " + Stub, errno != 0 ? errno : EIO);
  StubSize = static_cast<int64_t>(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint64_t image = vpk::ElfImageSize(p, bytes.size());
  if (image == 0) Raise<EInOutError>("The stub " + Stub + " is not an executable program");
  if (image != bytes.size())
    Raise<EInOutError>("The stub " + Stub + " is not a bare stub: " + std::to_string(bytes.size() - image) +
                       " bytes follow its program");
  bool found = false;
  std::string formats = vpk::ElfNote(p, bytes.size(), vpk::kNoteOwner, vpk::kFormatsNote, found);
  const std::string writes(vpk::kMagic, sizeof vpk::kMagic);
  if (!found)
    return "The stub " + Stub + " does not say which package formats it reads (a stub of an earlier release): " +
           "it cannot install the packages of this build (format " + writes + "); put the Vask.sfx of this " +
           "release beside build";
  formats.erase(std::find(formats.begin(), formats.end(), '\0'), formats.end());
  std::vector<std::string> read;
  for (std::size_t at = 0; at <= formats.size();) {
    std::size_t end = formats.find(' ', at);
    if (end == std::string::npos) end = formats.size();
    if (end > at) read.push_back(formats.substr(at, end - at));
    at = end + 1;
  }
  if (std::find(read.begin(), read.end(), writes) == read.end())
    return "The stub " + Stub + " reads the package formats " + vpk::Printable(formats) + ", not " + writes +
           " that this build writes: put the Vask.sfx of this release beside build";
  return {};
}

[[noreturn]] void CannotWrite(const std::string& File, int Error) {
  qvSysUtils::RaiseFailure("write file " + File, Error);
}

void ConvertToSFX() {
  Doing = "make the installation program";
  WriteLine("Converting to SFX...");
  const std::string Stub = AppDir + "Vask.sfx";
  if (!qvFileUtils::CopyFileTo(Stub, ExeFile, nullptr, false)) CannotWrite(ExeFile, errno);
  // The copy has the stub's mode, which may lack the owner's write bit (an
  // installed stub is often 0555): writable until the trailer is written.
  if (::chmod(ExeFile.c_str(), S_IRUSR | S_IWUSR) != 0) CannotWrite(ExeFile, errno);
  if (!qvFileUtils::CopyFileTo(PackageFile, ExeFile, nullptr, true)) CannotWrite(ExeFile, errno);
}

void AppendPresetupSize() {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(PresetupSize >> (8 * i));
  int fd = ::open(ExeFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) CannotWrite(ExeFile, errno);
  int err = vpk::WriteAll(fd, b, 4) ? 0 : errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) CannotWrite(ExeFile, err);
}

void AppendCRC() {
  const off_t before = SizeOf(ExeFile);
  if (before < 0) CannotWrite(ExeFile, errno);
  if (!qvCRC32::AppendCRC32(ExeFile)) CannotWrite(ExeFile, errno);
  if (SizeOf(ExeFile) != before + 4) CannotWrite(ExeFile, EIO);
}

// The output program's final mode: the stub's, with the owner's write and
// execute bits, and execute for whoever may read it.
void SetFinalMode() {
  mode_t mode = StubMode | S_IWUSR | S_IXUSR | S_IRUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  if (::chmod(ExeFile.c_str(), mode) != 0) CannotWrite(ExeFile, errno);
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
  // Its folders and names are found without regard to case, as Windows
  // found them ("data\\sub\\a.dll" is shadowed by the image's Data/Sub/A.dll).
  for (int i = LinkList.Count() - 1; i >= 0; --i) {
    const std::string own = FindPathIgnoringCase(ImageDir, qvStrUtils::NamePart(LinkList[i]));
    if (!own.empty() && qvSysUtils::FileExists(own)) LinkList.Delete(i);
  }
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
    CheckPackableFile(qvStrUtils::ValuePart(Line));
  }

  Doing = "copy the presetup files";
  WriteLine("Building presetup directory...");
  RememberOutputs();
  const std::string Presetup = WorkDir + "Presetup/";
  CopyDirectory(PresetupDir, Presetup, true);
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
    for (const FoundFile& file : FilesIn(Presetup, "*.lng")) {
      const std::string& name = file.Name;
      const std::string Code = qvSysUtils::UpperCase(qvSysUtils::ChangeFileExt(name, ""));
      if (Languages.IndexOf(Code) < 0 && Code != "ENU") qvFileUtils::DeleteFileForce(Presetup + name);
    }
    // The uninstaller stays only when asked for.
    if (!qvRegIni::IniReadBool(InstallerIni, "Config", "Uninstall", false)) {
      // Every spelling of the name: Linux can hold more than one.
      for (const FoundFile& Un : FilesIn(Presetup, "UnVask.exe")) qvFileUtils::DeleteFileForce(Presetup + Un.Name);
    }
    Doing = "list the data files";
    WriteLine("Getting files information...");
    GetFilesInfo();
  }

  Doing = "write the installer configuration";
  qvRegIni::CloseAllIniFiles();
  Doing = "list the files to pack";
  ListPackage();
  // The pack library is loaded and checked while the earlier output is
  // still there.
  Writer = std::make_unique<Packer::TPacker>(qvSysUtils::ChangeFileExt(PackageFile, ""), Packer::TPacker::Unopened{});
  try {
    CheckStop();
  } catch (...) {
    Writer.reset();
    throw;
  }
  qvFileUtils::DeleteFileForce(PackageFile);
  qvFileUtils::DeleteFileForce(ExeFile);
  try {
    WriteLine("Creating package...");
    Writer->Open();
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
    const bool closed = Writer->Close();
    const int err = errno;
    Writer.reset();
    if (!closed) CannotWrite(PackageFile, err);
    CheckPackageSize(SizeOf(PackageFile), "");

    ConvertToSFX();
    qvFileUtils::DeleteFileForce(PackageFile);
    AppendPresetupSize();
    Doing = "calculate the CRC";
    WriteLine("Calculating CRC...");
    AppendCRC();
    SetFinalMode();
    CheckStop();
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
  if (IsConsole) WriteOut(std::string("\033]0;") + kBanner + "\007");
  Doing = "read the project";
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

  // A stub that cannot read what this build packs is found before anything
  // is written.
  const std::string StubError = CheckStub();
  if (!StubError.empty()) {
    qvUtils::ErrorBox(StubError);
    return ExitException;
  }

  // The image's folders in whatever case they were copied with; Presetup
  // is made when there is none.
  std::string PresetupName = ImageFolder("Presetup");
  if (PresetupName.empty()) {
    PresetupName = "Presetup";
    qvFileUtils::ForceDirectories(ImageDir + PresetupName);
  }
  PresetupDir = ImageDir + PresetupName + "/";
  const std::string DataName = ImageFolder("Data");
  DataDir = DataName.empty() ? std::string() : ImageDir + DataName + "/";

  std::string ExeName = qvRegIni::IniReadString(ProjectFile, "Config", "ExeName", "");
  if (ExeName.empty()) ExeName = "Setup";
  // A name that names a folder ("/", "out/", "..") gives no output program.
  const std::string ExeLast = qvSysUtils::ExtractFileName(ExeName);
  if (ExeLast.empty() || ExeLast == "." || ExeLast == "..")
    return InputError("Output file " + ExeName + " names a directory!");
  if (!qvSysUtils::SameText(qvSysUtils::ExtractFileExt(ExeName), ".exe")) ExeName += ".exe";
  ExeFile = qvSysUtils::ExpandFileName(ExeName);
  PackageFile = qvSysUtils::ChangeFileExt(ExeFile, ".1");
  if (qvFileUtils::DirectoryExists(ExeFile)) return InputError("Output file " + ExeName + " names a directory!");

  if (!qvFileUtils::DirectoryExists(PresetupDir)) return InputError("Presetup directory is not exists!");

  // The output folder must exist and take new files before anything is done.
  const std::string OutDir = qvSysUtils::ExtractFilePath(ExeFile);
  if (!qvFileUtils::DirectoryExists(OutDir)) Raise<EInOutError>("Output directory " + OutDir + " is not exists");
  if (::access(OutDir.c_str(), W_OK | X_OK) != 0)
    Raise<EInOutError>("Output directory " + OutDir + " cannot be written");

  // The work folder, held for the run's life; those that builds killed
  // outright left are removed first.
  const std::string TempDir = qvUtils::GetTempDir();
  qvFileUtils::ForceDirectories(TempDir);
  Doing = "remove the work folders of interrupted builds";
  TWorkFolder::RemoveLeftOver(TempDir);
  TWorkFolder Work;
  const std::string WorkName = Work.Create(TempDir);
  if (WorkName.empty()) qvSysUtils::RaiseFailure("create a work directory in " + TempDir, errno);
  WorkDir = qvFileUtils::AddBackslash(TempDir + WorkName);
  LinkList.Clear();
  try {
    BuildInWorkDir();
  } catch (...) {
    // The work copy of Vask.ini goes with the work folder: what it could not
    // write is dropped, not written again (a second failure here would skip
    // the removal of the work folder).
    LinkList.Clear();
    qvRegIni::DiscardAllIniFiles();
    qvFileUtils::DeleteDirectory(WorkDir, true);
    throw;
  }
  LinkList.Clear();
  qvFileUtils::DeleteDirectory(WorkDir, true);
  Work.Release();

  WriteLine("Package build completed.");
  return ExitOk;
}

}  // namespace

void WriteLine(const std::string& Text) {
  if (WriteOut(Text + "\n")) return;
  // A signal that interrupted the write is the run's true end.
  CheckStop();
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
  // A stop signal, a file that is not the one listed, a package that has
  // grown too large, or a failure here ends the file; the run then raises
  // once the library has returned (an exception must not cross the
  // library's frames).
  if (StopSignal != 0) return false;
  if (Packing && FileSize != Packing->Size) {
    PackingSize = FileSize;
    return false;
  }
  if (Packing) {
    const int64_t reached = SizeOf(PackageFile);
    if (!ProgramFits(reached)) {
      PackageReached = reached;
      return false;
    }
  }
  TotalSize += static_cast<uint32_t>(BlockSize);
  try {
    if (FileName == LastFileName) {
      if (IsConsole) WriteOut("\033[A\r");
    } else {
      LastFileName = FileName;
    }
    const std::string Shown = vpk::Printable(
        qvStrUtils::StrToOem(static_cast<int>(FileName.size()) > PrefixLen ? FileName.substr(PrefixLen) : ""));
    std::string Line = qvStrUtils::PadRight(' ', "  Adding " + Shown + "  ", 60);
    if (Processed < FileSize) {
      Line += std::to_string(Percent(Processed, FileSize)) + "%";
    } else {
      Line += "Ok  ";
    }
    WriteLine(Line);
  } catch (const std::bad_alloc&) {
    ProgressOutOfMemory = true;
    return false;
  } catch (...) {
    ProgressFailure = std::current_exception();
    return false;
  }
  return true;
}

std::string ExceptionReport(const std::exception& E) {
  std::string ClassName = "Exception";
  std::string Message = E.what();
  if (auto* qe = dynamic_cast<const Exception*>(&E)) {
    ClassName = qe->ClassName();
  } else if (dynamic_cast<const std::bad_alloc*>(&E)) {
    ClassName = "EOutOfMemory";
    Message = std::string("Not enough memory to ") + Doing;
  }
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string Module =
      n > 0 ? qvSysUtils::ExtractFileName(std::string(self, static_cast<std::size_t>(n))) : "build";
  uintptr_t Offset = 0;
  Dl_info info{};
  const void* at = qvSysUtils::RaiseAddress;
  if (at && ::dladdr(at, &info) && info.dli_fbase)
    Offset = reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(info.dli_fbase);
  char head[512];
  std::snprintf(head, sizeof head, "Exception %s in module %s at %08X.", ClassName.c_str(), Module.c_str(),
                static_cast<unsigned>(Offset & 0xFFFFFFFFu));
  // Names from the image may hold control bytes: shown as the stub shows them.
  Message = vpk::Printable(Message);
  if (!Message.empty() && Message.back() != '.') Message += ".";
  return std::string(head) + "\n" + Message + "\n";
}

void CatchStops() { vpk::CatchStopSignals(OnStopSignal); }

int Run(int argc, char** argv) {
  // Every signal that would end the process (an interrupt, a kill, a closed
  // terminal, Ctrl-\ (SIGQUIT), an alarm, ...) stops the run at its next step,
  // through the same clean-up as an exception; the run says which signal
  // stopped it, and the signal then ends the process as it would have. A
  // write past the file size limit (ulimit -f, or a service's limit), or
  // into a pipe whose reader has gone, is a failed write like any other:
  // it fails with "File too large" or "Broken pipe", raises, and the work
  // folder and the partial output are removed.
  CatchStops();
  if (!vpk::MemoryToStart()) {
    // Said without taking memory, as the exception report would say it.
    vpk::SayFixed("Exception EOutOfMemory in module build at 00000000.\nNot enough memory to start.\n", STDOUT_FILENO,
                  STDERR_FILENO);
    return ExitException;
  }
  // (for the pack library's workers)
  vpk::OneArenaUnderALimit();
  IsConsole = ::isatty(STDOUT_FILENO) == 1;
  qvSysUtils::RaiseAddress = nullptr;
  Doing = "start";
  int code;
  try {
    code = DoRun(argc, argv);
  } catch (const std::exception& E) {
    // A signal that came while the run failed is its true end, whatever it
    // was doing (a write that it interrupted fails too). The report goes to
    // standard output; when that cannot be written, to standard error, so
    // that it is never lost.
    std::string report;
    try {
      report = StopSignal != 0 ? StopReport() : ExceptionReport(E);
    } catch (const std::bad_alloc&) {
      report = "Exception EOutOfMemory in module build at 00000000.\nNot enough memory to report the failure.\n";
    }
    if (!WriteOut(report)) std::fwrite(report.data(), 1, report.size(), stderr);
    code = ExitException;
  }
  // A run that failed while a signal came ends by the signal; one whose
  // program is complete ends with its exit code whenever the signal came.
  if (StopSignal != 0 && code != ExitOk) vpk::EndBy(StopSignal);
  return code;
}

}  // namespace Build
