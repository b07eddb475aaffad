// The one arithmetic helper of the build utility: a choice between two values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace qvArithm {

using Variant = std::variant<std::monostate, bool, int64_t, double, std::string>;

// A copy of a when condition holds, else a copy of b.
Variant ChooseVariant(bool condition, const Variant& a, const Variant& b);

}  // namespace qvArithm
