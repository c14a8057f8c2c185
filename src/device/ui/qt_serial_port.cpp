// QSerialPort implementation of the serial port and the Qt event pump.
#include "qt_serial_port.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <sys/ioctl.h>

namespace qx {

// Drives one QSerialPort at a time through the slot numbers of the port table and provides the
// event wait that goes with it. Open configures the device, records the line levels and starts the
// timer; from then on PollLines reports the modem lines and OnReadyRead the received data, both
// from the Qt event loop. The open slot number, zero when closed, is the state that IsOpen
// reports. Reading and counting calls first pull in what the driver already holds, so they also
// work between events.
QtSerialPort::QtSerialPort(const PortTable& table, QObject* parent) : QObject(parent), table_(table)
{
    lineTimer_.setInterval(1);
    lineTimer_.setTimerType(Qt::PreciseTimer);
    connect(&lineTimer_, &QTimer::timeout, this, [this] { PollLines(); });
    connect(&port_, &QSerialPort::readyRead, this, [this] { OnReadyRead(); });
}

PortOpenResult QtSerialPort::Open(int portNo)
{
    // The slot is looked up before the current port is closed, so an unassigned slot leaves an
    // open connection as it was. Once past this check the old port is gone, even if the new one
    // fails to open.
    const std::string& device = table_.DeviceFor(portNo);
    if (device.empty()) return PortOpenResult::NoSuchPort;
    if (portNo_ != 0) Close();
    port_.setPortName(QString::fromStdString(device));
    if (!port_.open(QIODevice::ReadWrite)) {
        switch (port_.error()) {
        case QSerialPort::PermissionError: return PortOpenResult::InUse;
        case QSerialPort::DeviceNotFoundError: return PortOpenResult::NoSuchPort;
        default: return PortOpenResult::Failed;
        }
    }
    // The chain stops at the first setting that fails. RTS comes after the flow control because Qt
    // refuses to set it by hand under hardware flow control.
    const bool set = port_.setBaudRate(QSerialPort::Baud115200) && port_.setDataBits(QSerialPort::Data8) &&
                     port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                     port_.setFlowControl(QSerialPort::NoFlowControl) && port_.setRequestToSend(false);
    if (!set) {
        port_.close();
        return PortOpenResult::Failed;
    }
    // The slot number is set only after the whole setup succeeded. A zero threshold means no
    // DataReceived events until SetReceiveThreshold is called.
    portNo_ = portNo;
    threshold_ = 0;
    const auto lines = port_.pinoutSignals();
    LinesAtOpen(lines.testFlag(QSerialPort::ClearToSendSignal), lines.testFlag(QSerialPort::DataSetReadySignal));
    lineTimer_.start();
    return PortOpenResult::Opened;
}

void QtSerialPort::Close()
{
    lineTimer_.stop();
    if (port_.isOpen()) port_.close();
    portNo_ = 0;
}

void QtSerialPort::SetRts(bool raised)
{
    if (port_.isOpen()) port_.setRequestToSend(raised);
}

bool QtSerialPort::Cts() { return port_.isOpen() && port_.pinoutSignals().testFlag(QSerialPort::ClearToSendSignal); }

bool QtSerialPort::Dsr() { return port_.isOpen() && port_.pinoutSignals().testFlag(QSerialPort::DataSetReadySignal); }

// True means that all bytes were accepted for sending, not that they have left; BytesToWrite tells
// when the queue has drained.
bool QtSerialPort::Write(std::span<const uint8_t> bytes)
{
    if (!port_.isOpen()) return false;
    const auto n = static_cast<qint64>(bytes.size());
    if (port_.write(reinterpret_cast<const char*>(bytes.data()), n) != n) return false;
    port_.flush(); // hand the bytes to the driver now rather than at the next event
    return true;
}

size_t QtSerialPort::BytesToWrite()
{
    if (!port_.isOpen()) return 0;
    // Qt's own buffer plus what the driver still holds: the queue is empty when both are.
    int queued = 0;
    // If the driver can't be asked, its share counts as 0 and Qt's buffer alone decides. With 40
    // bytes in Qt's buffer and 12 in the driver the result is 52.
    if (::ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &queued) != 0) queued = 0;
    return static_cast<size_t>(port_.bytesToWrite()) + static_cast<size_t>(std::max(queued, 0));
}

size_t QtSerialPort::BytesAvailable()
{
    if (!port_.isOpen()) return 0;
    // Each successful zero wait moves waiting bytes into Qt's buffer; without the loop the count
    // would cover only what earlier events had read.
    while (port_.waitForReadyRead(0)) {
    }
    return static_cast<size_t>(port_.bytesAvailable());
}

std::vector<uint8_t> QtSerialPort::ReadAll()
{
    if (!port_.isOpen()) return {};
    while (port_.waitForReadyRead(0)) {
    }
    const QByteArray data = port_.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

void QtSerialPort::PollLines()
{
    if (!port_.isOpen()) return;
    const auto lines = port_.pinoutSignals();
    LinesPolled(lines.testFlag(QSerialPort::ClearToSendSignal), lines.testFlag(QSerialPort::DataSetReadySignal));
    // The error is checked after the lines are read, since that query can itself be what fails on
    // a missing device.
    if (port_.error() == QSerialPort::ResourceError) Close(); // the adapter was pulled
}

void QtSerialPort::OnReadyRead()
{
    // With a threshold of 8, 5 bytes stay unreported; 4 more make 9 and raise the event. The bytes
    // remain buffered until ReadAll takes them.
    if (threshold_ > 0 && static_cast<size_t>(port_.bytesAvailable()) >= threshold_) Notify(PortEvent::DataReceived);
}

void QtEventPump::ProcessEvents(int64_t maxWaitMs)
{
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Sleep in the event loop until an event arrives or the time is up; the 1 ms line poll wakes
    // it while a port is open.
    QEventLoop loop;
    // One wait lasts at most 1000 ms and ends at the first event, so a caller with a longer
    // deadline must call again.
    QTimer::singleShot(static_cast<int>(std::min<int64_t>(maxWaitMs, 1000)), &loop, &QEventLoop::quit);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace qx
