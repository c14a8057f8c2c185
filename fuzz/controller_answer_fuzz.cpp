// Fuzz target: controller answers. The input is cut into answers (2-byte little-endian length,
// then that many bytes) that a scripted port hands back to every device command in turn.
#include "device_link.h"
#include "file_store.h"
#include "machine_control.h"
#include "parameters.h"
#include "sim_loop.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace {

// Raises CTS on RTS, answers each packet with the next scripted answer, then drops CTS.
class ScriptedPort : public qx::SerialPort {
public:
    std::deque<std::vector<uint8_t>> answers;

    qx::PortOpenResult Open(int n) override
    {
        no_ = n;
        return qx::PortOpenResult::Opened;
    }
    void Close() override { no_ = 0; }
    bool IsOpen() const override { return no_ != 0; }
    int PortNo() const override { return no_; }
    void SetRts(bool raised) override
    {
        if (raised) cts_ = true;
    }
    bool Cts() override { return cts_; }
    bool Dsr() override { return false; }
    bool Write(std::span<const uint8_t>) override
    {
        if (!answers.empty()) {
            input_ = std::move(answers.front());
            answers.pop_front();
        } else {
            input_.clear();
        }
        cts_ = false;
        return true;
    }
    size_t BytesToWrite() override { return 0; }
    size_t BytesAvailable() override { return input_.size(); }
    std::vector<uint8_t> ReadAll() override { return std::exchange(input_, {}); }
    void SetReceiveThreshold(size_t) override {}

private:
    int no_ = 0;
    bool cts_ = false;
    std::vector<uint8_t> input_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedPort port;
    size_t i = 0;
    while (i + 2 <= size) {
        const size_t len = std::min<size_t>((data[i] | (data[i + 1] << 8)) & 0x1FFF, size - i - 2);
        port.answers.emplace_back(data + i + 2, data + i + 2 + len);
        i += 2 + len;
    }
    const std::deque<std::vector<uint8_t>> script = port.answers;

    qx::SimLoop loop;
    qx::MachineSettings machine;
    qx::ApplySettingDefaults(machine);
    qx::LinkUi ui;
    qx::DeviceLink link(port, loop, loop, machine, ui);
    port.Open(1);
    link.SetCurrentPortNo(1);

    // Each answer through the routing on its own.
    for (const auto& a : script) {
        link.RecvBuf = a;
        link.RecvLast = static_cast<int32_t>(a.size()) - 1;
        link.Data_traffic();
    }
    // And as answers to the commands.
    qx::zDevParam record;
    qx::GetSysParam(link, true);
    qx::GetDevParam(link, record, true);
    qx::ReadHeadPosition(link);
    link.ReadDeviceId();
    qx::Dev_Refresh(link);
    qx::ChooseFile(link, 1);
    qx::CheckBeforeDownload(link);
    if (const auto props = qx::CurrentFileProps(link)) qx::RenameCurrentFile(link, *props);
    qx::ExportCurrentFile(link);
    qx::MachineControl control(link);
    link.PollEnabled = true;
    control.PollTick();
    link.ConnectDevice();
    return 0;
}
