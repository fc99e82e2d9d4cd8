// Declarations of every check named in check_list.h.
#pragma once

#include "tests/kernel/entry_state.h"
#include "tests/kernel/report_line.h"

#define VELTO_KERNEL_CHECK(name) void check_##name(ReportLine &report, const EntryState &state);
#include "tests/kernel/checks/check_list.h"
#undef VELTO_KERNEL_CHECK
