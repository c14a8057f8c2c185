// The saved mapping of port slots to serial devices.
#include "port_table.h"
#include "test_paths.h"

#include <gtest/gtest.h>

namespace qx::test {

TEST(PortTable, DevicesKeepTheirSlotsAcrossRestartsAndReplugging)
{
    TempDir dir;
    PortTable t;
    t.Assign({"/dev/ttyS0", "/dev/serial/by-id/usb-A"});
    EXPECT_EQ(t.SlotFor("/dev/ttyS0"), 1);
    EXPECT_EQ(t.SlotFor("/dev/serial/by-id/usb-A"), 2);
    ASSERT_EQ(t.Save(dir / PortTableFileName), "");

    PortTable again;
    again.Load(dir / PortTableFileName);
    // The adapter is unplugged and another one appears: it must not take the adapter's slot.
    again.Assign({"/dev/ttyS0", "/dev/serial/by-id/usb-B"});
    EXPECT_EQ(again.SlotFor("/dev/serial/by-id/usb-B"), 3);
    again.Assign({"/dev/serial/by-id/usb-A"});
    EXPECT_EQ(again.SlotFor("/dev/serial/by-id/usb-A"), 2);
    EXPECT_EQ(again.DeviceFor(0), "");
    EXPECT_EQ(again.DeviceFor(17), "");
}

TEST(PortTable, MoreThanSixteenDevicesAreLeftOut)
{
    PortTable t;
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i) many.push_back("/dev/ttyUSB" + std::to_string(i));
    t.Assign(many);
    EXPECT_EQ(t.DeviceFor(16), "/dev/ttyUSB15");
    EXPECT_EQ(t.SlotFor("/dev/ttyUSB16"), 0);
}

} // namespace qx::test
