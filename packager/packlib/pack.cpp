// Pack.dll: writes one package at a time (see vpk_format.h). Each file is
// read in large blocks, its CRC-32 taken on the way, and held deflated
// unless deflate does not make it smaller, in which case it is stored.
#include "pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vpk_format.h"
#include "vpk_names.h"

#define PACK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::size_t kBlock = 1u << 20;         // source bytes per block
constexpr std::size_t kWriteBuffer = 4u << 20;   // package bytes held before a write
constexpr std::size_t kProbe = 128u << 10;       // bytes tried before a big file is deflated
constexpr int kLevel = 6;

// The package file, written through a buffer; a part not yet written can be
// patched or dropped without touching the disk.
class Writer {
 public:
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    flushed_ = 0;
    buf_.clear();
    failed_ = fd_ < 0;
    return fd_ >= 0;
  }
  bool IsOpen() const { return fd_ >= 0; }
  bool Failed() const { return failed_; }
  std::uint64_t Offset() const { return flushed_ + buf_.size(); }

  void Write(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    buf_.insert(buf_.end(), p, p + n);
    if (buf_.size() >= kWriteBuffer) Flush();
  }

  void Flush() {
    std::size_t done = 0;
    while (!failed_ && done < buf_.size()) {
      ssize_t w = ::pwrite(fd_, buf_.data() + done, buf_.size() - done,
                           static_cast<off_t>(flushed_ + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<std::size_t>(w);
    }
    flushed_ += done;
    buf_.clear();
  }

  // Overwrites bytes already written (a header whose numbers are known late).
  void Patch(std::uint64_t pos, const unsigned char* data, std::size_t n) {
    if (pos >= flushed_) {
      std::memcpy(buf_.data() + (pos - flushed_), data, n);
      return;
    }
    Flush();
    if (failed_) return;
    if (::pwrite(fd_, data, n, static_cast<off_t>(pos)) != static_cast<ssize_t>(n)) failed_ = true;
  }

  // Drops everything from pos on.
  void Truncate(std::uint64_t pos) {
    if (pos >= flushed_) {
      buf_.resize(static_cast<std::size_t>(pos - flushed_));
      return;
    }
    buf_.clear();
    if (::ftruncate(fd_, static_cast<off_t>(pos)) != 0) failed_ = true;
    flushed_ = pos;
  }

  bool Close() {
    Flush();
    bool ok = !failed_;
    if (fd_ >= 0 && ::close(fd_) != 0) ok = false;
    fd_ = -1;
    buf_.clear();
    buf_.shrink_to_fit();
    return ok;
  }

 private:
  int fd_ = -1;
  std::uint64_t flushed_ = 0;
  bool failed_ = false;
  std::vector<unsigned char> buf_;
};

struct Deflater {
  z_stream z{};
  bool ready = false;
  bool Init(int level) {
    if (ready) return deflateReset(&z) == Z_OK;
    std::memset(&z, 0, sizeof z);
    ready = deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return ready;
  }
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
};

struct State {
  Writer out;
  std::uint32_t count = 0;
  vpk::NameSet names;                         // the stored names packed so far
  std::map<std::string, std::uint64_t> where;  // each name's entry in the package
  Deflater main, probe;
  std::vector<unsigned char> in, zout;
} g;

// Reads exactly n bytes unless the file ends first; the bytes read.
std::size_t ReadFull(int fd, unsigned char* p, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

// Runs one slice of input through the stream and writes what comes out;
// false when zlib reports an error.
bool Pump(z_stream& z, const unsigned char* p, std::size_t n, int flush, bool write) {
  z.next_in = const_cast<unsigned char*>(p);
  z.avail_in = static_cast<uInt>(n);
  for (;;) {
    z.next_out = g.zout.data();
    z.avail_out = static_cast<uInt>(g.zout.size());
    int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) return false;
    std::size_t produced = g.zout.size() - z.avail_out;
    if (write && produced) g.out.Write(g.zout.data(), produced);
    if (flush == Z_FINISH) {
      if (rc == Z_STREAM_END) return true;
    } else if (z.avail_in == 0 && z.avail_out != 0) {
      return true;
    }
  }
}

// Whether the start of a big file shrinks enough to be worth deflating.
bool LooksCompressible(const unsigned char* p, std::size_t n) {
  if (!g.probe.Init(1)) return true;
  std::size_t take = n < kProbe ? n : kProbe;
  g.probe.z.next_in = const_cast<unsigned char*>(p);
  g.probe.z.avail_in = static_cast<uInt>(take);
  std::size_t produced = 0;
  int rc;
  do {
    g.probe.z.next_out = g.zout.data();
    g.probe.z.avail_out = static_cast<uInt>(g.zout.size());
    rc = deflate(&g.probe.z, Z_FINISH);
    produced += g.zout.size() - g.probe.z.avail_out;
  } while (rc == Z_OK);
  return produced * 100 < take * 97;
}

int32_t AddOne(const char* fileName, const char* storedName, PackCallback cb) {
  if (!g.out.IsOpen() || g.out.Failed() || !fileName || !storedName) return 0;
  const std::size_t nameLen = std::strlen(storedName);
  if (nameLen == 0 || nameLen > 0xFFFF) return 0;
  // A name the stub would refuse is never packed; a name packed before is
  // replaced by the later file.
  std::vector<std::string> parts;
  if (!vpk::SplitName(storedName, parts).empty()) return 0;
  const vpk::NameSet::Clash clash = g.names.Check(parts);
  if (clash == vpk::NameSet::Clash::FileAndFolder) return 0;
  std::string key;
  for (const std::string& part : parts) key += part + '\0';

  // Opened without blocking, so that a named pipe is refused, not waited on.
  int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    ::close(fd);
    return 0;
  }
  const auto size = static_cast<std::uint32_t>(st.st_size);
  if (g.in.size() < kBlock) g.in.resize(kBlock);
  if (g.zout.size() < kBlock + 1024) g.zout.resize(kBlock + 1024);

  const std::uint64_t entryStart = g.out.Offset();
  unsigned char head[vpk::kEntryHeadSize];
  head[0] = vpk::kFileTag;
  vpk::PutU16(head + 1, static_cast<std::uint16_t>(nameLen));
  g.out.Write(head, sizeof head);
  g.out.Write(storedName, nameLen);
  const std::uint64_t tailPos = g.out.Offset();
  unsigned char tail[vpk::kEntryTailSize] = {};
  g.out.Write(tail, sizeof tail);
  const std::uint64_t dataStart = g.out.Offset();

  auto giveUp = [&]() -> int32_t {
    ::close(fd);
    g.out.Truncate(entryStart);
    return 0;
  };

  uLong crc = crc32(0L, Z_NULL, 0);
  unsigned char method = vpk::kStored;
  std::uint32_t processed = 0;
  if (size == 0) {
    static const unsigned char none = 0;
    if (cb && cb(fileName, 0, 0, 0, 0, &none) == 0) return giveUp();
  }
  while (processed < size) {
    std::size_t want = size - processed < kBlock ? size - processed : kBlock;
    std::size_t n = ReadFull(fd, g.in.data(), want);
    if (n != want) return giveUp();  // the file shrank or could not be read
    crc = crc32(crc, g.in.data(), static_cast<uInt>(n));
    const bool first = processed == 0;
    const bool last = processed + n == size;
    if (first) {
      if (last) {
        // A file of one block: deflate it whole and keep the smaller form.
        if (!g.main.Init(kLevel)) return giveUp();
        std::vector<unsigned char>& z = g.zout;
        g.main.z.next_in = g.in.data();
        g.main.z.avail_in = static_cast<uInt>(n);
        g.main.z.next_out = z.data();
        g.main.z.avail_out = static_cast<uInt>(z.size());
        int rc = deflate(&g.main.z, Z_FINISH);
        std::size_t packed = z.size() - g.main.z.avail_out;
        if (rc == Z_STREAM_END && packed < n) {
          method = vpk::kDeflated;
          g.out.Write(z.data(), packed);
        } else {
          g.out.Write(g.in.data(), n);
        }
      } else {
        method = LooksCompressible(g.in.data(), n) ? vpk::kDeflated : vpk::kStored;
        if (method == vpk::kDeflated) {
          if (!g.main.Init(kLevel)) return giveUp();
          if (!Pump(g.main.z, g.in.data(), n, Z_NO_FLUSH, true)) return giveUp();
        } else {
          g.out.Write(g.in.data(), n);
        }
      }
    } else if (method == vpk::kDeflated) {
      if (!Pump(g.main.z, g.in.data(), n, last ? Z_FINISH : Z_NO_FLUSH, true)) return giveUp();
    } else {
      g.out.Write(g.in.data(), n);
    }
    processed += static_cast<std::uint32_t>(n);
    if (cb && cb(fileName, 0, static_cast<int32_t>(size), static_cast<int32_t>(n),
                 static_cast<int32_t>(processed), g.in.data()) == 0)
      return giveUp();
    if (g.out.Failed()) return giveUp();
  }

  std::uint64_t packed = g.out.Offset() - dataStart;
  if (method == vpk::kDeflated && packed >= size) {
    // Deflate did not help after all: store the bytes instead.
    g.out.Truncate(dataStart);
    method = vpk::kStored;
    if (::lseek(fd, 0, SEEK_SET) != 0) return giveUp();
    for (std::uint32_t done = 0; done < size;) {
      std::size_t want = size - done < kBlock ? size - done : kBlock;
      if (ReadFull(fd, g.in.data(), want) != want) return giveUp();
      g.out.Write(g.in.data(), want);
      done += static_cast<std::uint32_t>(want);
    }
    packed = size;
  }
  ::close(fd);

  vpk::PutU32(tail, size);
  vpk::PutU32(tail + 4, static_cast<std::uint32_t>(crc));
  tail[8] = method;
  vpk::PutU32(tail + 9, static_cast<std::uint32_t>(packed));
  g.out.Patch(tailPos, tail, sizeof tail);
  if (clash == vpk::NameSet::Clash::Same) {
    g.out.Patch(g.where[key], &vpk::kReplacedTag, 1);
    --g.count;
  }
  if (g.out.Failed()) {
    g.out.Truncate(entryStart);
    return 0;
  }
  g.names.Insert(parts);
  g.where[key] = entryStart;
  ++g.count;
  return 1;
}

}  // namespace

PACK_EXPORT int32_t Create(const char* archiveName) {
  if (g.out.IsOpen()) g.out.Close();
  g.count = 0;
  g.names.Clear();
  g.where.clear();
  if (!archiveName) return 0;
  if (!g.out.Open(std::string(archiveName) + ".1")) return 0;
  g.out.Write(vpk::kMagic, sizeof vpk::kMagic);
  return 1;
}

PACK_EXPORT int32_t AddFile(const char* fileName, const char* storedName, PackCallback cb) {
  return AddOne(fileName, storedName, cb);
}

PACK_EXPORT int32_t Close(void) {
  if (!g.out.IsOpen()) return 0;
  unsigned char end[vpk::kEndMarkSize];
  end[0] = vpk::kEndTag;
  vpk::PutU32(end + 1, g.count);
  vpk::PutU64(end + 5, g.out.Offset() + vpk::kEndMarkSize);
  g.out.Write(end, sizeof end);
  bool ok = g.out.Close();
  g.count = 0;
  return ok ? 1 : 0;
}
