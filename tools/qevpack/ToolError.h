// qevpack's failures: bad input or a file that cannot be read or written
// (exit 1), or misuse (exit 2), each with one line for stderr.
#pragma once

#include <stdexcept>
#include <string>

enum class ExitCode { Ok = 0, BadInput = 1, Usage = 2 };

struct ToolError : std::runtime_error {
    ToolError(ExitCode c, const std::string& message) : std::runtime_error(message), code(c) {}
    ExitCode code;
};

inline ToolError usageError(const std::string& message) {
    return {ExitCode::Usage, message};
}
inline ToolError inputError(const std::string& message) {
    return {ExitCode::BadInput, message};
}
