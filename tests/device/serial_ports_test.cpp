/*
 * Checks the serial-port list helpers without opening a port. FinishPortEntries fills in each
 * entry's list name and description and, when asked, drops entries by a caller-given test.
 * DevicePathForPort turns a chosen name into the path to open, and ListSerialPorts is run against
 * the host's own ports. Every other case builds its entries by hand through Entry, so only the
 * last test depends on the machine it runs on.
 */
#include "link/ports/SerialPorts.h"

#include <gtest/gtest.h>

namespace {

// Fills only the four text fields; the by-value strings are moved in, so each entry owns its own
// text.
SerialPortEntry Entry(std::string path, std::string com, std::string list, std::string desc)
{
    SerialPortEntry entry;
    entry.m_strOpenPath = std::move(path);
    entry.m_strComName = std::move(com);
    entry.m_strListName = std::move(list);
    entry.m_strDescription = std::move(desc);
    return entry;
}

TEST(SerialPorts, ListNameAndDescriptionRules)
{
    struct Case
    {
        std::string com, list, desc;
        std::string wantList, wantDesc;
    };
    // Each row is com name, list name and description, then the wanted list name and description.
    // An empty list name takes the com name. A missing description takes the list name, with a
    // trailing " (COMn)" cut off only where the row allows it. A given description is kept.
    const Case cases[] = {
        {"ttyS0", "", "", "ttyS0", "ttyS0"},
        {"ttyUSB0", "", "FT232R USB UART", "ttyUSB0", "FT232R USB UART"},
        {"", "USB Serial Port (COM12)", "", "USB Serial Port (COM12)", "USB Serial Port"},
        // the cut needs " (" after the first character and the only ")" at the very end
        {"", " (COM1)", "", " (COM1)", " (COM1)"},
        {"", "Port (a) (COM1)", "", "Port (a) (COM1)", "Port (a) (COM1)"},
        {"", "Port (COM1) x", "", "Port (COM1) x", "Port (COM1) x"},
        {"", "Port (COM1)", "Given", "Port (COM1)", "Given"},
    };
    for (const auto& c : cases) {
        std::vector<SerialPortEntry> list{Entry("/dev/x", c.com, c.list, c.desc)};
        // Passing false keeps every entry whatever the predicate returns.
        FinishPortEntries(list, false, [](const std::string&) { return false; });
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].m_strListName, c.wantList) << c.list;
        EXPECT_EQ(list[0].m_strDescription, c.wantDesc) << c.list;
    }
}

TEST(SerialPorts, BusyPortsAreLeftOutOnlyWhenAsked)
{
    const std::vector<SerialPortEntry> found{Entry("/dev/ttyS0", "ttyS0", "", ""),
                                             Entry("/dev/ttyUSB0", "ttyUSB0", "", ""),
                                             Entry("/dev/ttyS1", "ttyS1", "", "")};
    // Returns false only for /dev/ttyUSB0. With filtering on, that is the one entry left out, and
    // the other two keep their order.
    const auto busy = [](const std::string& path) { return path != "/dev/ttyUSB0"; };
    auto all = found;
    FinishPortEntries(all, false, busy);
    EXPECT_EQ(all.size(), 3u);
    auto free = found;
    FinishPortEntries(free, true, busy);
    ASSERT_EQ(free.size(), 2u);
    EXPECT_EQ(free[0].m_strListName, "ttyS0");
    EXPECT_EQ(free[1].m_strListName, "ttyS1");
}

TEST(SerialPorts, PortNameBecomesDevicePath)
{
    const std::vector<SerialPortEntry> list{
        Entry("/dev/serial/by-id/usb-adapter", "ttyUSB3", "ttyUSB3", "adapter")};
    // An absolute path comes back as it is. A name matching an entry's com name gives that entry's
    // open path rather than /dev/ plus the name. An unknown name is put under /dev/.
    EXPECT_EQ(DevicePathForPort("/dev/pts/7", list), "/dev/pts/7");
    EXPECT_EQ(DevicePathForPort("ttyUSB3", list), "/dev/serial/by-id/usb-adapter");
    EXPECT_EQ(DevicePathForPort("ttyS0", list), "/dev/ttyS0");
}

TEST(SerialPorts, MachinePortsCarryAPathAndAListName)
{
    std::vector<SerialPortEntry> list{Entry("stale", "stale", "", "")};
    std::string error = "untouched";
    // The hand-made "stale" entry must be replaced, since its path would fail the /dev/ check
    // below. On success the error text is cleared. A machine with no ports passes with an empty
    // list.
    EXPECT_TRUE(ListSerialPorts(list, true, &error));
    EXPECT_TRUE(error.empty());
    for (const auto& entry : list) {
        EXPECT_EQ(entry.m_strOpenPath.rfind("/dev/", 0), 0u) << entry.m_strOpenPath;
        EXPECT_FALSE(entry.m_strListName.empty());
        EXPECT_FALSE(entry.m_strDescription.empty());
    }
}

} // namespace
