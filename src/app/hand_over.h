// The message a second start of the program sends to the running one: the drawing to open, or
// nothing (just come to the front). Plain rules, so tests reach them without sockets.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// A message longer than this is refused: no path the program opens comes near it.
inline constexpr size_t MaxHandOverBytes = 16384;

// One line of UTF-8: "OPEN", a tab, the absolute path (may be empty), a line feed.
std::string EncodeHandOver(const std::string& absolutePath);

// The path carried by a complete message; an empty path asks only to come to the front. Refused
// (nullopt): a wrong lead-in, a missing or early line end, a NUL, an over-long message, or a
// path that is not absolute or does not end in "QXL" (any case). The path is only ever opened
// as a drawing file, never run.
std::optional<std::string> DecodeHandOver(std::string_view message);

// The path a second start hands over: the command-line drawing made absolute against the
// second start's own working folder (the running instance has another one).
std::string HandOverPath(const std::string& commandLineDrawing, const std::filesystem::path& workingDir);

// True when dir exists, is a folder owned by this user and closed to everyone else (mode 0700
// or tighter): only then is a socket in it safe from other users.
bool IsPrivateFolder(const std::filesystem::path& dir);

} // namespace qx
