// POSIX terminal implementation of the serial port.
#include "posix_serial_port.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace qx {

// Drives a terminal device through raw, non-blocking system calls. Open looks up the slot's path,
// claims and configures the device, and only then stores the descriptor that the other methods
// test before use. Poll is the source of events: it compares the modem lines with the state
// recorded at open and reports waiting input, so a caller must keep calling it to hear of changes.
// A descriptor of -1 means closed, and Poll itself closes the port when the device disappears.
PortOpenResult PosixSerialPort::Open(int portNo)
{
    const std::string& device = table_.DeviceFor(portNo);
    if (device.empty()) return PortOpenResult::NoSuchPort;
    // Our own exclusive claim must go first, or reopening the same device could fail as busy.
    Close();
    // O_NONBLOCK keeps the open from waiting for a carrier and lets ReadAll stop when the input is
    // drained.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENODEV || errno == ENXIO) return PortOpenResult::NoSuchPort;
        return errno == EBUSY || errno == EACCES ? PortOpenResult::InUse : PortOpenResult::Failed;
    }
    // Another program holding the port exclusively shows here.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno == EBUSY) {
        ::close(fd);
        return PortOpenResult::InUse;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return PortOpenResult::Failed;
    }
    ::cfmakeraw(&tio);
    // CSIZE is a mask that must be cleared before CS8 is set; without CRTSCTS the driver leaves
    // RTS to SetRts.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        return PortOpenResult::Failed;
    }
    ::tcflush(fd, TCIOFLUSH);
    // Stored only after setup succeeded, so the failure paths above leave the object closed.
    // SetRts and Lines below need it.
    fd_ = fd;
    portNo_ = portNo;
    SetRts(false);
    const int lines = Lines();
    // Records the starting levels, so the first Poll does not report them as changes.
    LinesAtOpen(lines & TIOCM_CTS, lines & TIOCM_DSR);
    return PortOpenResult::Opened;
}

void PosixSerialPort::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    portNo_ = 0;
}

int PosixSerialPort::Lines()
{
    int lines = 0;
    // A closed port or a failed query reads as all lines low.
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &lines) != 0) return 0;
    return lines;
}

void PosixSerialPort::SetRts(bool raised)
{
    if (fd_ < 0) return;
    int bit = TIOCM_RTS;
    ::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &bit);
}

bool PosixSerialPort::Cts() { return Lines() & TIOCM_CTS; }
bool PosixSerialPort::Dsr() { return Lines() & TIOCM_DSR; }

bool PosixSerialPort::Write(std::span<const uint8_t> bytes)
{
    size_t done = 0;
    // The driver may take only part of the bytes; the loop continues from done and waits up to 10
    // ms at a time for room when the queue is full.
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 10);
        } else {
            return false;
        }
    }
    // An empty write succeeds on an open port and fails on a closed one.
    return fd_ >= 0;
}

size_t PosixSerialPort::BytesToWrite()
{
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
    return static_cast<size_t>(std::max(queued, 0));
}

size_t PosixSerialPort::BytesAvailable()
{
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return static_cast<size_t>(std::max(n, 0));
}

std::vector<uint8_t> PosixSerialPort::ReadAll()
{
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    while (fd_ >= 0) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void PosixSerialPort::Poll(int64_t maxWaitMs)
{
    if (fd_ < 0) {
        // Sleeps briefly even when closed, so a wait loop does not spin.
        if (maxWaitMs > 0) ::poll(nullptr, 0, static_cast<int>(std::min<int64_t>(maxWaitMs, 1)));
        return;
    }
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::clamp<int64_t>(maxWaitMs, 0, 1)));
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        Close(); // the adapter is gone
        return;
    }
    const int lines = Lines();
    LinesPolled(lines & TIOCM_CTS, lines & TIOCM_DSR);
    // A handler called for a line change may have closed the port; BytesAvailable then gives 0 and
    // no data event follows.
    if (threshold_ > 0 && BytesAvailable() >= threshold_) Notify(PortEvent::DataReceived);
}

} // namespace qx
