// Whole-file reads and writes through a temporary file and rename.
#include "file_io.h"

#include <cerrno>
#include <utility>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

// The source is left with a null pointer and zero sizes, so its destructor unmaps nothing.
FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept
{
    // Without this test a self-assignment would unmap the very data it is about to keep.
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

FileBuffer::~FileBuffer() { Release(); }

void FileBuffer::Release()
{
    // The mapping is capacity_ bytes long, not size_, and must be unmapped at that length.
    if (data_) ::munmap(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

// capacity must be above zero and not less than size_, as the held bytes are copied over. The old
// mapping goes only after the new one exists, so a failure leaves the buffer intact.
bool FileBuffer::Allocate(size_t capacity)
{
    void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) return false;
    if (data_) {
        std::memcpy(p, data_, size_);
        ::munmap(data_, capacity_);
    }
    data_ = static_cast<std::byte*>(p);
    capacity_ = capacity;
    return true;
}

std::optional<FileBuffer> ReadFileBuffer(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const size_t expected = (::fstat(fd, &st) == 0 && st.st_size > 0) ? static_cast<size_t>(st.st_size) : 0;
    FileBuffer buffer;
    // The spare 4096 bytes let the final read see the end of the file without growing: a
    // 10000-byte file fills part of 14096, and the next read returns 0. They also serve files
    // whose size is reported as 0.
    bool ok = buffer.Allocate(expected + 4096);
    while (ok) {
        if (buffer.size_ == buffer.capacity_) ok = buffer.Allocate(buffer.capacity_ * 2); // the file grew
        if (!ok) break;
        const ssize_t n = ::read(fd, buffer.data_ + buffer.size_, buffer.capacity_ - buffer.size_);
        // A read interrupted by a signal is repeated; other errors discard what was read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        buffer.size_ += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return buffer;
}

// Copies the buffer, so both are in memory for a moment; ReadFileBuffer avoids that for large
// files.
std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path)
{
    const auto buffer = ReadFileBuffer(path);
    if (!buffer) return std::nullopt;
    const auto bytes = buffer->Bytes();
    return std::vector<std::byte>(bytes.begin(), bytes.end());
}

// May take fewer bytes than asked; AtomicFile::Write continues with the rest.
long PosixWriteChunk(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

AtomicFile::AtomicFile(std::filesystem::path path, WriteChunkFn writeChunk)
    : path_(std::move(path)), writeChunk_(writeChunk)
{
    const std::filesystem::path dir = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    // The temporary file sits beside the target because rename cannot cross file systems:
    // out/job.bin is written as out/.job.bin. plus six characters that mkstemp fills in.
    temp_ = (dir / ("." + path_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        error_ = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
        // Cleared so that the destructor does not try to remove a file that was never created.
        temp_.clear();
    }
}

// Without a successful Commit the temporary file is removed and the target stays as it was.
AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

// Keeps the first error only. Call it right after the failing call, while errno still belongs to
// it.
void AtomicFile::Fail(const std::string& what)
{
    if (error_.empty()) error_ = what + " " + path_.string() + ": " + std::strerror(errno);
}

bool AtomicFile::Write(std::span<const std::byte> bytes)
{
    if (!error_.empty()) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = writeChunk_(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno; treating it as an error also keeps the loop
            // from running forever.
            if (n == 0) errno = EIO;
            Fail("cannot write");
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string AtomicFile::Commit()
{
    if (!error_.empty()) return error_;
    // mkstemp creates the file readable by its owner only, hence the mode. The data is synced
    // before the rename, so that a crash cannot leave the target's name on unwritten contents.
    if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0) Fail("cannot write");
    // The descriptor is given up before close, so the destructor does not close it again even if
    // close fails.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) Fail("cannot write");
    if (error_.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) Fail("cannot replace");
    if (error_.empty()) temp_.clear(); // renamed: nothing left to remove
    return error_;
}

std::string WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                WriteChunkFn writeChunk)
{
    AtomicFile file(path, writeChunk);
    // The result can be ignored: a failed write is remembered, and Commit returns its message
    // without replacing the target.
    file.Write(bytes);
    return file.Commit();
}

} // namespace qx
