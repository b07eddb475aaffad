// CRC-32 of a 256 MiB buffer: qvCRC32 against zlib's crc32 on the same
// buffer in the same run. Prints GB/s of each and their ratio.
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "qvCRC32.h"

namespace {

// Runs f `runs` times and returns its shortest wall time in seconds, so a run slowed by other work
// on the machine does not count; with zero runs it returns 1e30.
template <class F>
double BestSeconds(F&& f, int runs) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main() {
  const size_t size = size_t{256} << 20;
  std::vector<unsigned char> buffer(size);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  // Each byte is the low byte of a 64-bit state advanced by three shift-and-xor steps from a fixed
  // seed, so the data is the same on every run and both sides hash the same bytes.
  for (auto& b : buffer) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<unsigned char>(x);
  }
  uint32_t ours = 0, theirs = 0;
  const int runs = 5;
  double tOurs = BestSeconds([&] { ours = qvCRC32::CRC32(buffer.data(), buffer.size()); }, runs);
  double tZlib = BestSeconds(
      [&] {
        uLong c = crc32(0L, Z_NULL, 0);
        const unsigned char* p = buffer.data();
        size_t left = size;
        while (left > 0) {  // zlib takes a 32-bit length
          // Each call gets at most 1 GiB, with c carried from one call to the next; 256 MiB fits
          // in a single call.
          uInt n = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
          c = crc32(c, p, n);
          p += n;
          left -= n;
        }
        theirs = static_cast<uint32_t>(c);
      },
      runs);
  const double gb = static_cast<double>(size) / 1e9;
  std::printf("buffer: 256 MiB, best of %d runs\n", runs);
  std::printf("qvCRC32: %.2f GB/s (crc %08X)\n", gb / tOurs, ours);
  std::printf("zlib:    %.2f GB/s (crc %08X)\n", gb / tZlib, theirs);
  // zlib's time over ours, so a value above 1 means qvCRC32 is faster.
  std::printf("ratio qvCRC32/zlib: %.2f\n", tZlib / tOurs);
  // Different results give exit status 1, so the speeds are not trusted on their own.
  if (ours != theirs) {
    std::printf("MISMATCH\n");
    return 1;
  }
  return 0;
}
