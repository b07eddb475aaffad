/*
 * Returns a copy of one of two variants, chosen by condition.
 */
#include "qvArithm.h"

namespace qvArithm {

Variant ChooseVariant(bool condition, const Variant& a, const Variant& b) {
  return condition ? a : b;
}

}  // namespace qvArithm
