// The self-update's platform for the fuzzers: real files, every path checked to
// lie inside one folder.
#pragma once

#include <string>

// Every file operation of the upgrade must name a path below folder; any other
// aborts the fuzzer.
void confineFileOperationsTo(const std::string& folder);
