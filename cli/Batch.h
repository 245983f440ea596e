// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's batch: the core's (core/ListBatch.h) with the companion's own parts, names
// composed by Qt, the fast path through plain lines and the --explain report.
#pragma once

#include "core/ListBatch.h"

namespace VelmarinCli {

// The companion writes the core's record and formats (core/Record.h, core/Format.h).
using namespace UUtil;

using UUtil::TReadFn;
using UUtil::TWriteFn;

// UUtil::RunBatch with the companion's host.
TBatchResult RunBatch(const TReadFn& read, const TWriteFn& out, const TWriteFn& err,
                      const TBatchOptions& options);

} // namespace VelmarinCli
