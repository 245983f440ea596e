// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the core's instruction counts: the four numbers of a reading in one hand-tuned pass
// over both names, as cheap as this arithmetic can be made.
#pragma once

#include "core/UUtil.h"

#include <string_view>

namespace VelmarinBench {

UUtil::TReadingNumbers FloorReading(std::string_view prenom, std::string_view nom);

} // namespace VelmarinBench
