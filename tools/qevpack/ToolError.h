// qevpack's failures: a usage error (exit 1) or bad input / a file that cannot
// be read or written (exit 2), each with one line for stderr.
#pragma once

#include <stdexcept>
#include <string>

enum class ExitCode { Ok = 0, Usage = 1, BadInput = 2 };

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
