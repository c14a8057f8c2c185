// Port scan, connection probe and device selection against emulated controllers.
#include "link_fixture.h"

namespace qx::test {

namespace {

EmulatorConfig Named(const char* name)
{
    EmulatorConfig c;
    c.name = name;
    return c;
}

std::vector<std::string> Texts(const std::vector<ListItem>& items)
{
    std::vector<std::string> out;
    for (const ListItem& i : items) out.push_back(i.text + "|" + i.picture);
    return out;
}

} // namespace

TEST_F(LinkTest, ScanListsEveryKindOfPortAndOpensTheController)
{
    port.SetSlot(1, VirtualPort::Slot::Empty);
    port.SetSlot(2, VirtualPort::Slot::InUse);
    Controller(5, Named("LASER-A"));
    EmulatorConfig anon;
    Controller(7, anon).faults.identifyBytes = 17;
    link.ScanPorts();
    EXPECT_EQ(Texts(link.DeviceList),
              (std::vector<std::string>{"COM1(无设备)|S5", "COM2(已被占用)|S5", "COM5(LASER-A)|S5", "COM7(匿名设备)|S5",
                                        "刷新设备列表|S7"}));
    EXPECT_EQ(link.DeviceList.back().key, "S");
    EXPECT_EQ(port.PortNo(), 5);
    EXPECT_EQ(link.CurrentPortNo(), 5);
    EXPECT_EQ(link.DeviceListTag, "P5");
    EXPECT_EQ(link.DeviceList[link.DeviceListSelected].key, "P5");
    EXPECT_EQ(TrimBlanks(machine.System.PortText), "5");
    EXPECT_TRUE(link.ScanningMark.empty());
    EXPECT_TRUE(link.PollEnabled);
    EXPECT_FALSE(link.DevOnline);
}

TEST_F(LinkTest, ScanPrefersTheSavedPortAmongControllers)
{
    Controller(2, Named("LOW"));
    Controller(6, Named("SAVED"));
    link.SetCurrentPortNo(6);
    link.ScanPorts();
    EXPECT_EQ(port.PortNo(), 6);
    link.SetCurrentPortNo(9); // saved port without a controller: the first one found
    link.ScanPorts();
    EXPECT_EQ(port.PortNo(), 2);
}

TEST_F(LinkTest, ScanWithoutControllerPicksFirstUsablePortNeverABusyOne)
{
    port.SetSlot(1, VirtualPort::Slot::InUse);
    port.SetSlot(3, VirtualPort::Slot::Empty);
    port.SetSlot(4, VirtualPort::Slot::Empty);
    link.ScanPorts();
    EXPECT_EQ(port.PortNo(), 3);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LinkTest, ScanWithNoUsablePortShowsTheErrorAndOnlyTheRefreshItem)
{
    port.SetSlot(2, VirtualPort::Slot::InUse);
    link.ScanPorts();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("没有可用的端口资源", 0), 0u);
    // The busy port has an item, but the list ends in the selected refresh item.
    EXPECT_EQ(link.DeviceList.back().key, "S");
    EXPECT_EQ(link.DeviceListSelected, static_cast<int>(link.DeviceList.size()) - 1);
    EXPECT_EQ(TrimBlanks(link.DevName[0]), "0");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(link.ScanningMark.empty());
    EXPECT_TRUE(link.PollEnabled);
}

TEST_F(LinkTest, ConnectReadsParametersTableAndNameAndMarksTheItem)
{
    ControllerEmulator& c = Controller(3, Named("LASER-B"));
    c.AddFile("JOB1", {1, 2, 3});
    link.ScanPorts();
    EXPECT_TRUE(link.ConnectDevice());
    EXPECT_EQ(link.DeviceList[0], (ListItem{"P3", "COM3(LASER-B)", PicConnected}));
    EXPECT_EQ(link.DevFiles.size(), 1u);
    EXPECT_EQ(machine.System.TableWidth, 1300);
    EXPECT_FLOAT_EQ(machine.DevParam.DevTopSpeed, 199.99f);
}

TEST_F(LinkTest, ConnectRefusesWhileAJobRunsOrNothingAnswers)
{
    ControllerEmulator& c = OpenController(1);
    c.AddFile("RUN", std::vector<uint8_t>(40, 0));
    ASSERT_EQ(Send({0xFF, 0x11, 0x01, 0x00}), xr::Ok);
    ASSERT_EQ(Send({0xFF, 0x87, 0x00}), xr::Ok);
    ASSERT_TRUE(port.Dsr());
    EXPECT_FALSE(link.ConnectDevice());
    EXPECT_EQ(c.packets.size(), 2u);
    c.faults.noAnswer = true;
    loop.RunFor(2000);
    EXPECT_FALSE(link.ConnectDevice());
    EXPECT_FALSE(port.Rts());
}

TEST_F(LinkTest, SelectingAnotherPortConnectsThere)
{
    Controller(2, Named("FIRST"));
    Controller(4, Named("SECOND"));
    link.ScanPorts();
    ASSERT_EQ(port.PortNo(), 2);
    link.SelectDevice(1);
    EXPECT_EQ(port.PortNo(), 4);
    EXPECT_EQ(link.DeviceListTag, "P4");
    EXPECT_TRUE(link.DevOnline);
    EXPECT_EQ(link.DeviceList[1].picture, PicConnected);
    EXPECT_TRUE(link.PollEnabled);
}

TEST_F(LinkTest, SelectingAPortThatCannotOpenKeepsThePreviousOne)
{
    Controller(2, Named("FIRST"));
    port.SetSlot(5, VirtualPort::Slot::Empty);
    link.ScanPorts();
    ASSERT_EQ(port.PortNo(), 2);
    port.SetSlot(5, VirtualPort::Slot::InUse); // taken by another program since the scan
    link.SelectDevice(1);
    EXPECT_EQ(port.PortNo(), 2);
    EXPECT_EQ(link.DeviceListTag, "P2");
    EXPECT_EQ(link.DeviceList[link.DeviceListSelected].key, "P2");
}

TEST_F(LinkTest, RefreshWhileMidExchangeAsksFirst)
{
    Controller(2, Named("FIRST"));
    link.ScanPorts();
    link.DevOnline = true;
    link.Talking = true;
    ui.answers = {false};
    link.SelectDevice(static_cast<int>(link.DeviceList.size()) - 1);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "通讯正在进行中，建议等待通讯完成后再操作。\r\n确实要终止当前通讯吗？");
    EXPECT_EQ(link.DeviceList[link.DeviceListSelected].key, "P2");
    EXPECT_EQ(port.PortNo(), 2);
}

} // namespace qx::test
