// Command dispatch of qxlaser-cli, callable from tests with string streams.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qx {

inline constexpr int CliOk = 0;
inline constexpr int CliError = 1;
inline constexpr int CliPartial = 2;

// in: what "factory-password" reads the new password from.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
// As above, with nothing to read.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qx
