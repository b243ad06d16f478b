// What every right-click use reports: handled (the arm swings and nothing
// further is tried) or not, or the error that ended it.
#pragma once

#include "core/error.h"

namespace quarrow {

enum class Handled : bool { No, Yes };
using UseResult = Result<Handled>;

} // namespace quarrow
