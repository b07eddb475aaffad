// Raising the units' exceptions with the address the exception report shows.
#pragma once

#include "qvSysUtils.h"

namespace Build {

using qvSysUtils::Raise;

}  // namespace Build
