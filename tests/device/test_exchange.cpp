// Exchange against the emulator: the handshake, every result code, and the answer routing.
#include "link_fixture.h"

#include "parameters.h"

namespace qx::test {

namespace {

// Checks how DeviceLink talks to a controller, using emulators on virtual time so that timeouts
// can be measured exactly. The first tests call Exchange with injected faults and look at the
// result code, the flags that must be free again and the device name. The routing tests skip the
// exchange: they place an answer in RecvBuf, set RecvLast and call Data_traffic directly. The last
// ones send damaged answers and messages nobody asked for, then check that the link still works.
// This packet asks the controller to identify itself and serves as the plain request in many
// tests.
const std::vector<uint8_t> Identify{0xFF, 0x19, 0x00};

} // namespace

TEST_F(LinkTest, IdentifyNamesTheOpenPortsSlot)
{
    EmulatorConfig config;
    config.name = "CUTTER-7";
    OpenController(3, config);
    EXPECT_EQ(link.ReadDeviceId(), xr::Ok);
    // RecvLast is the index of the last byte, so 17 stands for the full answer of 18 bytes.
    EXPECT_EQ(link.RecvLast, 17);
    EXPECT_EQ(TrimBlanks(link.DevName[3]), "CUTTER-7");
    EXPECT_EQ(link.DevStatus, 0);
    EXPECT_FALSE(link.CommLock || link.Talking || link.AwaitAnswer);
    EXPECT_FALSE(port.Rts());
}

TEST_F(LinkTest, IdentifyAnswerOfWrongLengthMakesTheDeviceAnonymous)
{
    ControllerEmulator& c = OpenController(2);
    // One byte less and one more than the valid 18. The exchange itself still succeeds; just the
    // name is given up.
    for (int len : {17, 19}) {
        SCOPED_TRACE(len);
        // Set again in each round, or the name left by the first length would satisfy the check
        // for the second.
        link.DevName[2] = PadName("OLD");
        c.faults.identifyBytes = len;
        EXPECT_EQ(link.ReadDeviceId(), xr::Ok);
        EXPECT_EQ(TrimBlanks(link.DevName[2]), NameAnonymous);
    }
}

TEST_F(LinkTest, SilentControllerGivesResultOneAfterTheCtsTimeout)
{
    ControllerEmulator& c = OpenController();
    c.faults.noAnswer = true;
    const int64_t t0 = loop.NowMs();
    EXPECT_EQ(link.ReadDeviceId(), xr::NoDevice);
    // The wait is measured on the loop's clock: at least the full 1000 ms, with 10 ms of slack for
    // the rest of the exchange.
    EXPECT_GE(loop.NowMs() - t0, 1000);
    EXPECT_LE(loop.NowMs() - t0, 1010);
    EXPECT_EQ(TrimBlanks(link.DevName[1]), NameNoDevice);
    EXPECT_FALSE(link.CommLock || link.Talking);
    EXPECT_FALSE(port.Rts());
}

TEST_F(LinkTest, CtsThatNeverFallsGivesResultOneAndSendsNothing)
{
    ControllerEmulator& c = OpenController();
    c.faults.ctsStuck = true;
    EXPECT_EQ(Send(Identify), xr::NoDevice);
    // The link must see CTS fall before it raises its own request, so with the line stuck no byte
    // reaches the controller.
    EXPECT_TRUE(c.packets.empty());
    EXPECT_FALSE(link.CommLock);
}

TEST_F(LinkTest, LostControllerIsMarkedInTheDeviceList)
{
    ControllerEmulator& c = OpenController(4);
    link.DeviceList = {ListItem{"P4", "COM4(CUTTER)", PicConnected}, ListItem{"S", "刷新设备列表", PicRefresh}};
    link.DevOnline = true;
    c.faults.noAnswer = true;
    EXPECT_EQ(Send(Identify), xr::NoDevice);
    EXPECT_FALSE(link.DevOnline);
    // The entry for the current port is rewritten in place: same key, new text and picture.
    EXPECT_EQ(link.DeviceList[0], (ListItem{"P4", "COM4(无设备)", PicPort}));
    EXPECT_EQ(TrimBlanks(link.DevName[4]), NameNoDevice);
}

TEST_F(LinkTest, NestedExchangeFromAnEventIsRefusedWithFour)
{
    ControllerEmulator& c = OpenController();
    int16_t nested = -1;
    // A "button" pressed while the first exchange waits for its answer.
    loop.After(1'000'000, [&] {
        // Runs inside the outer Exchange, which keeps the loop going while it waits. SendBuf is
        // overwritten here, but the outer packet has already left, as the recorded packet shows.
        link.SendBuf = {0xFF, 0x27, 0x00};
        nested = link.Exchange(ExchangeMode::Answer);
    });
    EXPECT_EQ(Send(Identify), xr::Ok);
    EXPECT_EQ(nested, xr::Busy);
    ASSERT_EQ(c.packets.size(), 1u);
    EXPECT_EQ(c.packets[0], Identify);
    // The refused call must not disturb the answer the outer exchange was waiting for.
    EXPECT_EQ(link.RecvLast, 17);
}

TEST_F(LinkTest, ExchangeStillMarkedTalkingGivesThree)
{
    ControllerEmulator& c = OpenController();
    // Sets Talking alone, without the lock. That gives StillTalking, whereas a call made during a
    // running exchange gives Busy. The refusal also ends a file reception in progress.
    link.Talking = true;
    link.FileReceive = true;
    EXPECT_EQ(Send(Identify), xr::StillTalking);
    EXPECT_FALSE(link.FileReceive);
    EXPECT_FALSE(link.CommLock);
    EXPECT_TRUE(c.packets.empty());
}

// A port that fails on writing, as a pulled USB adapter does.
class DeadWritePort : public VirtualPort {
public:
    using VirtualPort::VirtualPort;
    // All other behaviour is inherited, so the handshake goes through and the exchange fails at
    // the write itself.
    bool Write(std::span<const uint8_t>) override { return false; }
};

TEST(ExchangeErrors, WriteFailureGivesFiveAndResetsTheFlags)
{
    // The fixture is built around a plain VirtualPort, so the parts are put together here by hand,
    // in the order in which they refer to each other.
    SimLoop loop;
    DeadWritePort port(loop);
    ControllerEmulator c(loop);
    port.Plug(1, c);
    ASSERT_EQ(port.Open(1), PortOpenResult::Opened);
    MachineSettings m = DefaultMachine();
    RecordingUi ui;
    DeviceLink link(port, loop, loop, m, ui);
    link.SendBuf = {0xFF, 0x19, 0x00};
    EXPECT_EQ(link.Exchange(ExchangeMode::Answer), xr::Failed);
    EXPECT_FALSE(link.CommLock || link.Talking || link.AwaitAnswer || link.FileReceive);
    EXPECT_FALSE(port.Rts());
    // The link is usable again afterwards.
    link.SendBuf = {0xFF, 0x19, 0x00};
    // Failing with the same code is the proof: a flag left set would give Busy or StillTalking
    // before the write was tried.
    EXPECT_EQ(link.Exchange(ExchangeMode::Answer), xr::Failed);
}

TEST_F(LinkTest, SendOnlyModeReturnsOnceThePacketHasLeft)
{
    ControllerEmulator& c = OpenController();
    const int64_t t0 = loop.NowNs();
    EXPECT_EQ(Send(Identify, ExchangeMode::SendOnly), xr::Ok);
    // Three bytes on the wire and no wait for the answer.
    EXPECT_LT(loop.NowNs() - t0, 3 * c.ByteTimeNs() + 1'000'000);
    EXPECT_FALSE(port.Rts());
    EXPECT_EQ(link.RecvLast, -1);
    EXPECT_FALSE(link.CommLock);
    // Nobody awaits the answer: it stays in the input buffer and the next exchange discards it.
    loop.RunFor(20);
    EXPECT_EQ(link.RecvLast, -1);
    // The complete identify answer of 18 bytes is waiting in the port, unread by the link.
    EXPECT_EQ(port.BytesAvailable(), 18u);
    EXPECT_EQ(Send({0xFF, 0x1B, 0x00}), xr::Ok);
    // An answer of 30 bytes. Had the 18 old bytes not been discarded, they would have been taken
    // for the start of this one.
    EXPECT_EQ(link.RecvLast, 29);
}

TEST_F(LinkTest, UnplugMidSessionEndsInResultOneNotAHang)
{
    OpenController(5);
    EXPECT_EQ(link.ReadDeviceId(), xr::Ok);
    port.Unplug(5);
    EXPECT_EQ(link.ReadDeviceId(), xr::NoDevice);
    EXPECT_EQ(TrimBlanks(link.DevName[5]), NameNoDevice);
}

TEST_F(LinkTest, SendDelayAndRecvDelayLengthenTheExchange)
{
    OpenController();
    // One exchange runs before the timing starts, so both measured exchanges begin from the same
    // state.
    EXPECT_EQ(Send(Identify), xr::Ok);
    const int64_t t0 = loop.NowMs();
    EXPECT_EQ(Send(Identify), xr::Ok);
    const int64_t plain = loop.NowMs() - t0;
    // Changed after the link was built: the link reads the fixture's settings at the time of the
    // exchange, so both delays, 7 + 5 = 12 ms, must show up.
    machine.System.SendDelay = 7;
    machine.System.RecvDelay = 5;
    const int64_t t1 = loop.NowMs();
    EXPECT_EQ(Send(Identify), xr::Ok);
    EXPECT_GE(loop.NowMs() - t1, plain + 12);
    EXPECT_EQ(link.RecvLast, 17);
}

// ---- answer routing --------------------------------------------------------------------

struct RouteCase {
    const char* name;
    std::vector<uint8_t> answer;
    // DevStatus expected afterwards. It is 0 for any answer that isn't a status message, because
    // routing clears the old value.
    uint8_t status;
    bool routed; // changed something besides DevStatus
};

// LinkTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Routing : public LinkTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, FirstByteAndLengthDecideTheAction)
{
    const RouteCase& rc = GetParam();
    port.Plug(1, *(controllers.emplace_back(std::make_unique<ControllerEmulator>(loop))));
    port.Open(1);
    link.DevOnline = true;
    link.DevName[1] = PadName("BEFORE");
    // A value that no case expects, so a status that was never written can't pass for a correct
    // one.
    link.DevStatus = 0x77;
    link.RecvBuf = rc.answer;
    link.RecvLast = static_cast<int32_t>(rc.answer.size()) - 1;
    link.Data_traffic();
    EXPECT_EQ(link.DevStatus, rc.status);
    // Looks for the traces of the routed answers: a new name, going offline, a new tree entry or
    // another current file.
    const bool changed = TrimBlanks(link.DevName[1]) != "BEFORE" || !link.DevOnline || link.DocTree.size() > 1 ||
                         link.DevStore.CurrentNo != 0;
    EXPECT_EQ(changed, rc.routed);
}

std::vector<uint8_t> IdAnswer(size_t len)
{
    // Eighteen bytes: 0x19, a name of 16 and 0x03. Length 17 loses the closing byte and 19 gains a
    // blank. A name starting with a hex digit, such as A to F, would be swallowed by the \x19
    // escape.
    const std::string text = "\x19NEWNAME         \x03";
    std::vector<uint8_t> a(len, ' ');
    for (size_t i = 0; i < len && i < text.size(); ++i) a[i] = static_cast<uint8_t>(text[i]);
    return a;
}

std::vector<uint8_t> EntryAnswer(size_t len)
{
    // Leading byte 0x03 and file number 7, then zeros. The full form is 34 bytes, the leading byte
    // plus a table entry of 33, so 33 bytes in all must be ignored.
    std::vector<uint8_t> a{0x03, 7};
    a.resize(len, 0);
    return a;
}

// Valid lengths stand next to lengths one off, to show that the first byte alone doesn't decide.
// The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, Routing,
    ::testing::Values(RouteCase{"OneByteNotRouted", {0xFF}, 0, false},
                      RouteCase{"StatusOk", {0xFF, 0x00}, 0, false},
                      RouteCase{"StatusFull", {0xFF, '1'}, '1', false},
                      RouteCase{"Identify18", IdAnswer(18), 0, true},
                      RouteCase{"Identify17", IdAnswer(17), 0, false},
                      RouteCase{"Identify19", IdAnswer(19), 0, false},
                      RouteCase{"Leaving", {0x1D, 0x1D, 0x1D}, 0, true},
                      RouteCase{"NotLeaving", {0x1D, 0x1D, 0x00}, 0, false},
                      RouteCase{"Entry34", EntryAnswer(34), 0, true},
                      RouteCase{"Entry33", EntryAnswer(33), 0, false},
                      RouteCase{"CurrentFile", {0x11, 4}, 0, true},
                      RouteCase{"PositionLeftToCaller", {0x15, 0, 0, 0, 1, 0, 0, 0, 1}, 0, false}),
    [](const ::testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

TEST_F(LinkTest, StatusMessagesForInvalidStoreAndRejectedParameters)
{
    for (uint8_t s : {ctl::status::StoreInvalid, ctl::status::ParamRejected}) {
        link.RecvBuf = {0xFF, s};
        link.RecvLast = 1;
        link.Data_traffic();
    }
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], "存储器无效，请格式化！");
    // Compares just the beginning of the text; the first message must match as a whole.
    EXPECT_EQ(ui.messages[1].rfind("设备参数验证失败", 0), 0u);
}

// ---- hostile answers ---------------------------------------------------------------------

TEST_F(LinkTest, DamagedAnswersNeverHangAndKeepHeldParameters)
{
    ControllerEmulator& c = OpenController();
    const SystemSettings before = machine.System;
    using A = EmulatorFaults::Answer;
    for (auto fault : {EmulatorFaults::AnswerFault{A::Garbage, 30}, EmulatorFaults::AnswerFault{A::CutShort, 1},
                       EmulatorFaults::AnswerFault{A::Oversized, 1}, EmulatorFaults::AnswerFault{A::DropMiddle, 4},
                       EmulatorFaults::AnswerFault{A::Garbage, 4000}}) {
        // Each queued fault spoils one answer, so the request that follows the loop gets a proper
        // one without the port being opened again.
        c.faults.nextAnswers.push_back(fault);
        EXPECT_EQ(GetSysParam(link, false), xr::Failed);
        // A damaged answer must be rejected as a whole; no part of it may reach the settings
        // already held.
        EXPECT_EQ(machine.System, before);
        EXPECT_FALSE(link.CommLock);
    }
    EXPECT_EQ(GetSysParam(link, false), xr::Ok);
}

TEST_F(LinkTest, UnsolicitedMessageBetweenExchangesIsTakenAndRouted)
{
    ControllerEmulator& c = OpenController();
    c.AddFile("A", {1});
    c.AddFile("B", {2});
    // Loads the file table first, so that the link can find the slot for the file number reported
    // later.
    link.SendBuf = {0xFF, 0x06, 0x00};
    ASSERT_EQ(link.Exchange(ExchangeMode::Answer), xr::Ok);
    c.PanelSelect(2);
    // No exchange is running: the message is picked up by loop events alone, and the lines must be
    // idle again for the next request.
    loop.RunFor(10);
    EXPECT_EQ(link.DevStore.CurrentNo, 2);
    EXPECT_EQ(link.DevStore.CurrentSlot, 2);
    EXPECT_FALSE(port.Rts());
    EXPECT_FALSE(link.AwaitAnswer);
    EXPECT_EQ(link.ReadDeviceId(), xr::Ok);
}

TEST_F(LinkTest, LeavingMessageClearsOnline)
{
    ControllerEmulator& c = OpenController();
    link.DevOnline = true;
    c.Leave();
    loop.RunFor(10);
    EXPECT_FALSE(link.DevOnline);
}

} // namespace qx::test
