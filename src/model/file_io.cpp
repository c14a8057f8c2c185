// Whole-file reads and writes through a temporary file and rename.
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<std::byte> bytes;
    std::byte buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

long PosixWriteChunk(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

std::string WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                WriteChunkFn writeChunk)
{
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return "cannot create a file in " + dir.string() + ": " + std::strerror(errno);

    const auto fail = [&](const char* what) {
        const std::string message = std::string(what) + " " + path.string() + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(pattern.c_str());
        return message;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = writeChunk(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return fail("cannot write");
    if (::close(fd) != 0) {
        ::unlink(pattern.c_str());
        return "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    if (std::rename(pattern.c_str(), path.c_str()) != 0) {
        const std::string message = "cannot replace " + path.string() + ": " + std::strerror(errno);
        ::unlink(pattern.c_str());
        return message;
    }
    return {};
}

} // namespace qx
