// Raising the units' exceptions with the address the exception report shows.
#pragma once

#include <string>

namespace Build {

// The return address of the last Raise: where the failing call was made.
extern const void* RaiseAddress;

template <class E>
[[noreturn]] __attribute__((noinline)) void Raise(const std::string& Message) {
  RaiseAddress = __builtin_return_address(0);
  throw E(Message);
}

}  // namespace Build
