// The recovery file: the whole drawing (every slot, deleted ones too, so undo records stay valid)
// and its undo history, written after each completed command and read back after a run that did
// not end normally. Little-endian, field by field; the selection is not kept.
#pragma once

#include "drawing.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qx {

inline constexpr const char* RecoveryFileName = "recovery.qxr";

std::vector<std::byte> EncodeRecovery(const Drawing& d);
// Fills d from bytes; false (d untouched) when the bytes are no complete recovery record.
bool DecodeRecovery(std::span<const std::byte> bytes, Drawing& d);

// Writes through a temporary file renamed over path; "" or what went wrong.
std::string WriteRecoveryFile(const std::filesystem::path& path, const Drawing& d);
bool ReadRecoveryFile(const std::filesystem::path& path, Drawing& d);

} // namespace qx
