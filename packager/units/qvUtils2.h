// The file version of a Windows program file (PE32 or PE32+), read from the
// fixed part of its version resource by our own reader of the PE format.
#pragma once

#include <cstdint>
#include <string>

namespace qvUtils2 {

// The file version's two halves (not the product version); false when the
// file is missing, is no PE file, or has no readable version resource.
// Malformed files never read outside their bytes.
bool GetVersionNumbers(const std::string& fileName, uint32_t& ms, uint32_t& ls);
// s = "a.b.c.d" (each part unsigned 16-bit), or empty; the result as above.
bool GetFileVersionStr(const std::string& fileName, std::string& s);

}  // namespace qvUtils2
