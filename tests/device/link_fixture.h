// A link wired to emulated controllers on a virtual clock, with a recording operator.
#pragma once

#include "controller_emulator.h"
#include "device_link.h"
#include "sim_loop.h"
#include "virtual_port.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qx::test {

// Records messages and answers questions from a script (default: the preselected button).
class RecordingUi : public LinkUi {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    // Used up from the front, one per question. Once it is empty, Ask falls back to the default
    // button, so a test that cares about the reply must queue one.
    std::deque<bool> answers;

    void Message(const std::string& text, MsgIcon, const std::string&) override { messages.push_back(text); }
    bool Ask(const std::string& text, AskButtons, MsgIcon, bool defaultYes) override
    {
        questions.push_back(text);
        if (answers.empty()) return defaultYes;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

inline MachineSettings DefaultMachine()
{
    MachineSettings m;
    ApplySettingDefaults(m);
    return m;
}

class LinkTest : public ::testing::Test {
protected:
    // Declaration order matters: the port is built on the loop, and the link on port, loop,
    // machine and ui. Destruction runs backwards, so the controllers go first and the loop last.
    SimLoop loop;
    VirtualPort port{loop};
    MachineSettings machine = DefaultMachine();
    RecordingUi ui;
    DeviceLink link{port, loop, loop, machine, ui};
    // Held by pointer so that references handed out by Controller stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<ControllerEmulator>> controllers;

    // A controller on port n, which is then open.
    ControllerEmulator& Controller(int n = 1, EmulatorConfig config = {})
    {
        controllers.push_back(std::make_unique<ControllerEmulator>(loop, config));
        port.Plug(n, *controllers.back());
        return *controllers.back();
    }
    // Plugs the emulator in, opens the port and tells the link which port is current, which
    // decides the DevName slot that results go to.
    ControllerEmulator& OpenController(int n = 1, EmulatorConfig config = {})
    {
        ControllerEmulator& c = Controller(n, config);
        EXPECT_EQ(port.Open(n), PortOpenResult::Opened);
        link.SetCurrentPortNo(n);
        return c;
    }
    int16_t Send(std::vector<uint8_t> packet, ExchangeMode mode = ExchangeMode::Answer)
    {
        link.SendBuf = std::move(packet);
        return link.Exchange(mode);
    }
    std::vector<uint8_t> Received() const
    {
        // RecvLast is the index of the last byte, not a count; -1 means nothing was received and
        // gives an empty vector.
        return std::vector<uint8_t>(link.RecvBuf.begin(), link.RecvBuf.begin() + (link.RecvLast + 1));
    }
};

} // namespace qx::test
