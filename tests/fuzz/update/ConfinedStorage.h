// The core's file operations for the fuzzers: real files, every path that is
// changed checked to lie inside one folder.
#pragma once

#include <string>

// Every change the upgrade makes must name a path below folder; any other aborts
// the fuzzer.
void confineFileChangesTo(const std::string& folder);
