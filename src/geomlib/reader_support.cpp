// Whole-file reads for the readers' path forms.
#include "reader_support.h"

#include <fstream>

namespace qx::detail {

// Loads a file into memory in one read sized beforehand; any failure adds a message to the result
// and returns nullopt, so callers need only test the optional.
std::optional<std::vector<std::byte>> ReadFileForImport(const std::filesystem::path& path, ImportResult& result)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!in || ec) {
        result.status = ImportStatus::CannotOpen;
        result.messages.push_back("cannot open " + path.string());
        return std::nullopt;
    }
    std::vector<std::byte> bytes(static_cast<size_t>(size));
    // An empty file skips the read and returns an empty vector; a file that yields fewer bytes
    // than its size counts as a failure.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        result.status = ImportStatus::CannotOpen;
        result.messages.push_back("cannot read " + path.string());
        return std::nullopt;
    }
    return bytes;
}

} // namespace qx::detail
