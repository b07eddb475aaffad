// Pack.dll: writes one package at a time (see vpk_format.h). AddFile reads
// each file, takes its CRC-32 and reports its progress on the caller's
// thread; the bytes go into blocks of the package's stream, which worker
// threads deflate, one block each, on every core. A block is stored as it
// is when it does not shrink (already-compressed data is recognised from a
// few samples and never deflated whole). Blocks reach the file in order.
// The holes of a sparse file are taken as zeros without being read, and a
// block of zeros is packed once per process: a sparse file of gigabytes
// packs in about the time it takes to clear its bytes.
//
// Under an address-space limit it starts only the workers whose blocks fit
// in what is left, and packs on the caller's thread when none does; a
// failure to get memory is a failed call with errno ENOMEM, never an
// exception through the C interface.
#include "pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <memory>
#include <mutex>
#include <string>
#include <new>
#include <vector>

#include "vpk_format.h"
#include "vpk_names.h"
#include "vpk_system.h"

#define PACK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::size_t kReport = 1u << 20;  // source bytes per progress report
// Level 6 searching longer chains of earlier matches: the blocks, packed
// apart, come out a little smaller than one gzip -6 stream of the same
// bytes, at about its cost (level 7 would cost half as much again).
constexpr int kLevel = 6;
constexpr int kMaxChain = 160;
constexpr std::size_t kSample = 4u << 10;  // bytes of each sample that tells compressible data
constexpr int kSamples = 16;

struct Block {
  std::unique_ptr<unsigned char[]> raw;
  std::size_t rawLen = 0;
  std::unique_ptr<unsigned char[]> packed;
  std::size_t packedLen = 0;
  unsigned char method = vpk::kStored;
  bool done = false;
};

// One deflate stream per worker thread, reset for every block.
struct Deflater {
  z_stream z{};
  bool ready = false;
  int level = 0;
  // A reset stream takes its level's default tuning again: the longer
  // chains are set after every reset, so that a block packs to the same
  // bytes whatever the thread packed before it.
  bool Reset(int lvl) {
    if (ready && level == lvl) {
      ready = deflateReset(&z) == Z_OK;
    } else {
      if (ready) deflateEnd(&z);
      std::memset(&z, 0, sizeof z);
      ready = deflateInit2(&z, lvl, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    if (ready && lvl == kLevel) ready = deflateTune(&z, 8, 16, 128, kMaxChain) == Z_OK;
    level = lvl;
    return ready;
  }
  // Deflates [in, in + n) whole into out (of room bytes); the bytes written,
  // or 0 when they do not fit.
  std::size_t Whole(int lvl, const unsigned char* in, std::size_t n, unsigned char* out, std::size_t room) {
    if (!Reset(lvl)) return 0;
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(room);
    return deflate(&z, Z_FINISH) == Z_STREAM_END ? room - z.avail_out : 0;
  }
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
};

// Whether deflate is worth running over a block: samples spread over it
// (one every 256 KiB of a full block) are tried at the fastest level; one
// that shrinks is enough.
bool LooksCompressible(Deflater& d, const unsigned char* p, std::size_t n) {
  if (n < kSamples * kSample) return true;
  unsigned char out[kSample + 1024];
  for (int i = 0; i < kSamples; ++i) {
    const std::size_t at = (n - kSample) / (kSamples - 1) * static_cast<std::size_t>(i);
    const std::size_t got = d.Whole(1, p + at, kSample, out, sizeof out);
    if (got != 0 && got * 10 < kSample * 9) return true;
  }
  return false;
}

bool AllZero(const unsigned char* p, std::size_t n) { return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0); }

// A full block of zeros as it packs, made once: the same bytes that packing
// such a block gives.
const std::vector<unsigned char>& PackedZeroBlock() {
  static const std::vector<unsigned char> packed = [] {
    std::vector<unsigned char> zeros(vpk::kBlockSize, 0), out(compressBound(vpk::kBlockSize));
    Deflater d;
    out.resize(d.Whole(kLevel, zeros.data(), zeros.size(), out.data(), out.size()));
    return out;
  }();
  return packed;
}

void Compress(Block& b) {
  thread_local Deflater d;
  b.method = vpk::kStored;
  if (b.rawLen == vpk::kBlockSize && AllZero(b.raw.get(), b.rawLen)) {
    const std::vector<unsigned char>& zero = PackedZeroBlock();
    if (!zero.empty()) {
      std::memcpy(b.packed.get(), zero.data(), zero.size());
      b.method = vpk::kDeflated;
      b.packedLen = zero.size();
      return;
    }
  }
  if (b.rawLen == 0 || !LooksCompressible(d, b.raw.get(), b.rawLen)) return;
  const std::size_t got = d.Whole(kLevel, b.raw.get(), b.rawLen, b.packed.get(), compressBound(vpk::kBlockSize));
  if (got != 0 && got < b.rawLen) {
    b.method = vpk::kDeflated;
    b.packedLen = got;
  }
}

// Packs a block, or leaves it stored when the memory to pack it cannot be
// had: the package is sound either way.
void CompressOrStore(Block& b) {
  try {
    Compress(b);
  } catch (const std::bad_alloc&) {
    b.method = vpk::kStored;
  }
}

// Bytes of one block in memory: its source bytes and room for their packed
// form.
constexpr std::uint64_t kBlockBytes = 2 * vpk::kBlockSize + (64u << 10);
// What a worker takes beside the block it adds to the flight: its stack and
// its deflate state.
constexpr std::uint64_t kWorkerBytes = vpk::WorkerThreads::kStackSize + (1u << 20);
// What packing takes on the caller's thread alone: the current block, and
// room for the directory and the caller.
constexpr std::uint64_t kPackingBytes = kBlockBytes + (16u << 20);

// The workers to start: one per core, as many as the memory left holds.
// With workers, two blocks more are in flight; each worker adds one.
std::size_t Workers() {
  return vpk::WorkersWithin(vpk::CoreCount(32), kPackingBytes + 2 * kBlockBytes, kBlockBytes + kWorkerBytes);
}

// Reads a file of a known size from its start. The holes of a sparse file
// come out as zeros without being read (where the file system tells them).
class SourceReader {
 public:
  SourceReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  // The next n bytes; false with errno set when they cannot be read (the
  // file ended early: ENODATA).
  bool Read(unsigned char* p, std::size_t n) {
    while (n > 0) {
      if (pos_ >= dataEnd_) Locate();
      std::size_t k;
      if (pos_ < dataAt_) {
        k = static_cast<std::size_t>(std::min<std::uint64_t>(n, dataAt_ - pos_));
        std::memset(p, 0, k);
      } else {
        k = static_cast<std::size_t>(std::min<std::uint64_t>(n, dataEnd_ - pos_));
        ssize_t r = ::pread(fd_, p, k, static_cast<off_t>(pos_));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) {
          errno = ENODATA;
          return false;
        }
        k = static_cast<std::size_t>(r);
      }
      p += k;
      n -= k;
      pos_ += k;
    }
    return true;
  }

 private:
  // The extent at pos_: a hole up to dataAt_, then data up to dataEnd_.
  void Locate() {
    dataAt_ = pos_;
    dataEnd_ = size_;
    const off_t data = ::lseek(fd_, static_cast<off_t>(pos_), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) dataAt_ = size_;  // a hole to the end
      return;                              // otherwise: no holes known, all data
    }
    dataAt_ = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(data), pos_, size_);
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    if (hole >= 0) dataEnd_ = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(hole), dataAt_, size_);
    if (dataEnd_ == dataAt_ && dataAt_ < size_) dataEnd_ = size_;  // a file system that gives no extent
  }

  int fd_;
  std::uint64_t size_, pos_ = 0;
  std::uint64_t dataAt_ = 0, dataEnd_ = 0;
};

struct DirEntry {
  std::string name;
  std::uint64_t offset;
  std::uint32_t size, crc;
  std::uint16_t mode;  // the permission bits the file had when it was packed
  timespec mtime;      // its last-write time then
  bool replaced = false;
};

std::uint64_t DirectoryBytes(const DirEntry& e) { return vpk::kEntryFixedSize + e.name.size(); }

// A folder of the package whose mode is known: the mode of the source's
// folder of the same name (see FolderModes).
struct DirFolder {
  std::string name;    // its stored path, "\\" separators
  std::uint16_t mode;  // its permission bits and set-group bit
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The open package.
class Package {
 public:
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    Write(reinterpret_cast<const unsigned char*>(vpk::kMagic), sizeof vpk::kMagic);
    offset_ = sizeof vpk::kMagic;
    workers_ = threads_.Start(Workers(), [this] { Work(); });
    maxInFlight_ = workers_ + 2;
    return true;
  }
  bool IsOpen() const { return fd_ >= 0; }

  int32_t Add(const char* fileName, const char* storedName, PackCallback cb);

  // Packs what is left, writes the directory and the end mark; true when
  // every byte reached the file, otherwise false with errno telling why.
  bool Close() {
    if (fd_ < 0) {
      errno = EBADF;
      return false;
    }
    try {
      if (current_ && current_->rawLen) Submit();
      Drain(0);
    } catch (const std::bad_alloc&) {
      if (writeError_ == 0) writeError_ = ENOMEM;
    }
    Stop();
    try {
      if (writeError_ == 0) WriteDirectory();
    } catch (const std::bad_alloc&) {
      writeError_ = ENOMEM;
    }
    if (::close(fd_) != 0 && writeError_ == 0) writeError_ = errno;
    fd_ = -1;
    const int error = writeError_;
    writeError_ = 0;
    offset_ = stream_ = 0;
    blocks_ = 0;
    entries_.clear();
    directoryBytes_ = 0;
    where_.clear();
    names_.Clear();
    folders_.clear();
    folderKnown_.clear();
    current_.reset();
    spare_.clear();
    todo_.clear();
    inFlight_.clear();
    errno = error;
    return error == 0;
  }

  ~Package() { Stop(); }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || !todo_.empty(); });
      if (todo_.empty()) return;
      Block* b = todo_.front();
      todo_.pop_front();
      lock.unlock();
      CompressOrStore(*b);
      lock.lock();
      b->done = true;
      done_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    threads_.Join();
    workers_ = 0;
    stop_ = false;
  }

  Block& Current() {
    if (!current_) {
      if (!spare_.empty()) {
        current_ = std::move(spare_.back());
        spare_.pop_back();
      } else {
        // Made whole before it becomes current: memory that runs out leaves none.
        auto block = std::make_unique<Block>();
        block->raw.reset(new unsigned char[vpk::kBlockSize]);
        block->packed.reset(new unsigned char[compressBound(vpk::kBlockSize)]);
        current_ = std::move(block);
      }
      current_->rawLen = current_->packedLen = 0;
      current_->done = false;
    }
    return *current_;
  }

  // Hands the full current block to the workers and writes what is done;
  // with no worker, packs and writes it at once.
  void Submit() {
    if (workers_ == 0) {
      ++blocks_;
      CompressOrStore(*current_);
      WriteBlock(*current_);
      current_->rawLen = current_->packedLen = 0;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inFlight_.push_back(std::move(current_));
      try {
        todo_.push_back(inFlight_.back().get());
      } catch (const std::bad_alloc&) {
        inFlight_.back()->method = vpk::kStored;  // no worker will see it: written as it is
        inFlight_.back()->done = true;
      }
    }
    work_.notify_one();
    ++blocks_;
    Drain(maxInFlight_);
  }

  // Writes the finished blocks at the front; waits while more than keep
  // blocks are in flight.
  void Drain(std::size_t keep) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!inFlight_.empty()) {
      Block& b = *inFlight_.front();
      if (!b.done) {
        if (inFlight_.size() <= keep) return;
        done_.wait(lock, [&] { return b.done; });
      }
      std::unique_ptr<Block> front = std::move(inFlight_.front());
      inFlight_.pop_front();
      lock.unlock();
      WriteBlock(*front);
      lock.lock();
      spare_.push_back(std::move(front));
    }
  }

  void WriteRecord(unsigned char method, std::size_t rawLen, const unsigned char* bytes, std::size_t len) {
    unsigned char head[vpk::kBlockHeadSize];
    head[0] = method;
    vpk::PutU32(head + 1, static_cast<std::uint32_t>(rawLen));
    vpk::PutU32(head + 5, static_cast<std::uint32_t>(len));
    Write(head, sizeof head);
    Write(bytes, len);
    offset_ += sizeof head + len;
  }

  void WriteBlock(const Block& b) {
    if (b.method == vpk::kDeflated) WriteRecord(b.method, b.rawLen, b.packed.get(), b.packedLen);
    else WriteRecord(b.method, b.rawLen, b.raw.get(), b.rawLen);
  }

  void WriteDirectory() {
    std::string dir;
    std::uint32_t count = 0;
    std::uint64_t fileEnd = 0;  // where the file before ends
    for (const DirEntry& e : entries_) {
      if (e.replaced) continue;
      unsigned char fixed[vpk::kEntryFixedSize];
      vpk::PutU16(fixed, static_cast<std::uint16_t>(e.name.size()));
      vpk::PutU64(fixed + 2, e.offset - fileEnd);
      fileEnd = e.offset + e.size;
      vpk::PutU32(fixed + 10, e.size);
      vpk::PutU32(fixed + 14, e.crc);
      vpk::PutU16(fixed + 18, e.mode);
      vpk::PutU64(fixed + 20, static_cast<std::uint64_t>(static_cast<std::int64_t>(e.mtime.tv_sec)));
      vpk::PutU32(fixed + 28, static_cast<std::uint32_t>(e.mtime.tv_nsec));
      dir.append(reinterpret_cast<const char*>(fixed), 2).append(e.name);
      dir.append(reinterpret_cast<const char*>(fixed + 2), sizeof fixed - 2);
      ++count;
    }
    for (const DirFolder& f : folders_) {
      unsigned char fixed[vpk::kFolderFixedSize];
      vpk::PutU16(fixed, static_cast<std::uint16_t>(f.name.size()));
      vpk::PutU16(fixed + 2, f.mode);
      dir.append(reinterpret_cast<const char*>(fixed), 2).append(f.name);
      dir.append(reinterpret_cast<const char*>(fixed + 2), 2);
    }
    const std::uint64_t dirOffset = offset_;
    const auto* raw = reinterpret_cast<const unsigned char*>(dir.data());
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(dir.size())) + 64);
    Deflater d;
    const std::size_t got = dir.empty() ? 0 : d.Whole(kLevel, raw, dir.size(), packed.data(), packed.size());
    if (got != 0 && got < dir.size()) WriteRecord(vpk::kDeflated, dir.size(), packed.data(), got);
    else WriteRecord(vpk::kStored, dir.size(), raw, dir.size());
    unsigned char end[vpk::kEndMarkSize];
    end[0] = vpk::kEndTag;
    vpk::PutU32(end + 1, count);
    vpk::PutU32(end + 5, blocks_);
    vpk::PutU64(end + 9, stream_);
    vpk::PutU64(end + 17, dirOffset);
    vpk::PutU64(end + 25, offset_ + sizeof end);
    Write(end, sizeof end);
  }

  // Writes to the package; the first failure is kept and ends the writing.
  void Write(const unsigned char* p, std::size_t n) {
    if (writeError_ == 0 && !vpk::WriteAll(fd_, p, n)) writeError_ = errno != 0 ? errno : EIO;
  }

  int fd_ = -1;
  int writeError_ = 0;  // errno of the first write that failed
  std::uint64_t offset_ = 0;  // bytes written to the file
  std::uint64_t stream_ = 0;  // bytes laid into the stream
  std::uint32_t blocks_ = 0;  // blocks handed to the workers
  std::vector<DirEntry> entries_;
  std::uint64_t directoryBytes_ = 0;  // of the entries not replaced
  std::map<std::string, std::size_t> where_;  // a stored name's entry
  vpk::NameSet names_;
  std::vector<DirFolder> folders_;      // in the order first met
  std::set<std::string> folderKnown_;  // their parts, each followed by a NUL
  std::unique_ptr<Block> current_;
  std::vector<std::unique_ptr<Block>> spare_;

  std::size_t maxInFlight_ = 3;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Block*> todo_;
  std::deque<std::unique_ptr<Block>> inFlight_;
  vpk::WorkerThreads threads_;
  std::size_t workers_ = 0;
  bool stop_ = false;
};

Package g;

// The folders of a stored name (parts) whose modes are not known yet and
// can be had from the source: the deepest first, each as long as the
// source's folders bear the names of the stored ones (ignoring case, as
// the installer does), so that a file of an image tree gives its folders
// their modes and a linked file, whose source lies elsewhere, none. The
// parts' keys come with them.
std::vector<std::pair<std::string, DirFolder>> FolderModes(const std::string& source,
                                                           const std::vector<std::string>& parts,
                                                           const std::set<std::string>& known) {
  std::vector<std::pair<std::string, DirFolder>> found;
  std::size_t end = source.rfind('/');
  for (std::size_t i = parts.size() - 1; i-- > 0 && end != std::string::npos && end > 0;) {
    std::string key, name;
    for (std::size_t k = 0; k <= i; ++k) {
      key += parts[k] + '\0';
      name += (k ? "\\" : "") + parts[k];
    }
    if (known.count(key)) break;  // and so are the folders above it, as far as they can be had
    const std::string folder = source.substr(0, end);
    const std::size_t cut = folder.rfind('/');
    const std::string_view last = cut == std::string::npos ? std::string_view(folder)
                                                            : std::string_view(folder).substr(cut + 1);
    struct stat st {};
    if (!SameIgnoringCase(last, parts[i]) || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
    found.push_back({key, {name, static_cast<std::uint16_t>(st.st_mode & vpk::kFolderModeBits)}});
    end = cut;
  }
  return found;
}

int32_t Package::Add(const char* fileName, const char* storedName, PackCallback cb) {
  if (fd_ < 0 || !fileName || !storedName) {
    errno = EBADF;
    return 0;
  }
  if (writeError_ != 0) {
    errno = writeError_;
    return 0;
  }
  const std::size_t nameLen = std::strlen(storedName);
  // A name the stub would refuse is never packed; a name packed before is
  // replaced by the later file.
  std::vector<std::string> parts;
  if (nameLen == 0 || nameLen > 0xFFFF || !vpk::SplitName(storedName, parts).empty()) {
    errno = EINVAL;
    return 0;
  }
  const vpk::NameSet::Clash clash = names_.Check(parts);
  if (clash == vpk::NameSet::Clash::FileAndFolder) {
    errno = EEXIST;
    return 0;
  }
  std::string key;
  for (const std::string& part : parts) key += part + '\0';
  // The directory must stay within what the stub takes.
  const auto folders = FolderModes(fileName, parts, folderKnown_);
  std::uint64_t directory = directoryBytes_ + vpk::kEntryFixedSize + nameLen -
                            (clash == vpk::NameSet::Clash::Same ? DirectoryBytes(entries_[where_[key]]) : 0);
  for (const auto& f : folders) directory += vpk::kFolderFixedSize + f.second.name.size();
  if (directory > vpk::kMaxDirectorySize) {
    errno = EFBIG;
    return 0;
  }

  // Opened without blocking, so that a named pipe is refused, not waited on.
  int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) error = errno;
  else if (!S_ISREG(st.st_mode)) error = EINVAL;
  else if (st.st_size > INT32_MAX) error = EFBIG;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return 0;
  }
  const auto size = static_cast<std::uint32_t>(st.st_size);
  const std::uint64_t start = stream_;
  const std::uint32_t startBlocks = blocks_;

  // A file that is not added leaves its bytes as a gap of the stream, or,
  // while they are all still in the current block, takes them back.
  auto giveUp = [&](int error) -> int32_t {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (blocks_ == startBlocks && current_) {
      current_->rawLen -= static_cast<std::size_t>(stream_ - start);
      stream_ = start;
    }
    errno = error;
    return 0;
  };

  std::uint32_t crc = 0;
  std::uint32_t processed = 0;
  try {
    if (size == 0) {
      static const unsigned char none = 0;
      if (cb && cb(fileName, 0, 0, 0, 0, &none) == 0) return giveUp(ECANCELED);
    }
    // One report per piece of at most kReport bytes that lies in one block:
    // the blockSize bytes at block are the piece, read just before.
    SourceReader source(fd, size);
    while (processed < size) {
      Block& b = Current();
      const std::size_t take = std::min<std::size_t>({size - processed, kReport, vpk::kBlockSize - b.rawLen});
      unsigned char* at = b.raw.get() + b.rawLen;
      if (!source.Read(at, take)) return giveUp(errno);  // the file shrank or could not be read
      crc = libdeflate_crc32(crc, at, take);
      b.rawLen += take;
      stream_ += take;
      processed += static_cast<std::uint32_t>(take);
      if (cb && cb(fileName, 0, static_cast<int32_t>(size), static_cast<int32_t>(take),
                   static_cast<int32_t>(processed), at) == 0)
        return giveUp(ECANCELED);
      if (b.rawLen == vpk::kBlockSize) Submit();
      if (writeError_ != 0) return giveUp(writeError_);
    }
    ::close(fd);
    fd = -1;

    // Whatever may fail for memory comes before the package's lists change.
    // The mode and time the file had when it was opened: the set-user,
    // set-group and sticky bits never go into a package.
    DirEntry entry{storedName, start, size, crc, static_cast<std::uint16_t>(st.st_mode & vpk::kModeBits), st.st_mtim};
    if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<std::size_t>(64, 2 * entries_.size()));
    if (folders_.size() + folders.size() > folders_.capacity())
      folders_.reserve(std::max<std::size_t>(64, 2 * (folders_.size() + folders.size())));
    for (const auto& f : folders) folderKnown_.insert(f.first);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) folders_.push_back(it->second);
    directoryBytes_ = directory;
    if (clash == vpk::NameSet::Clash::Same) entries_[where_[key]].replaced = true;
    names_.Insert(parts);
    where_[key] = entries_.size();
    entries_.push_back(std::move(entry));
    return 1;
  } catch (const std::bad_alloc&) {
    return giveUp(ENOMEM);
  }
}

}  // namespace

// No exception leaves the library: a call that cannot get its memory fails
// with ENOMEM.
PACK_EXPORT int32_t Create(const char* archiveName) {
  try {
    if (g.IsOpen()) g.Close();
    if (!archiveName) {
      errno = EINVAL;
      return 0;
    }
    return g.Open(std::string(archiveName) + ".1") ? 1 : 0;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  }
}

PACK_EXPORT int32_t AddFile(const char* fileName, const char* storedName, PackCallback cb) {
  try {
    return g.Add(fileName, storedName, cb);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  }
}

PACK_EXPORT int32_t Close(void) { return g.Close() ? 1 : 0; }
