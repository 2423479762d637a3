// Cutting received bytes into command frames: the stream framer (frames span
// reads) and the packet framer (each packet stands alone), with the traffic
// monitor hand-over.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/uTerminal.h"
#include "interfaces/uDWPort.h"

namespace
{

struct Delivered {
    std::string Frame;
    bool Notify;
    bool operator==(const Delivered &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Delivered &d)
{
    return os << "{" << testing::PrintToString(d.Frame) << (d.Notify ? ", notify}" : ", quiet}");
}

std::vector<Delivered> gDelivered;
std::vector<int> gMonitorChars; // bytes; -1 packet end, -2 port closed

int gReaderTag;
void IgnoreReader(TDWElement *) {}

// Every frame the port hands on is recorded through the monitor's received
// list; a reader on every channel makes "processed" equal to notify for a
// frame the hub accepts.
class FramingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gDelivered.clear();
        gMonitorChars.clear();
        HubHooks = THubHooks{};
        HubHooks.Calculate = IgnoreReader;
        HubHooks.PassString = IgnoreReader;
        PortMonitorHooks = TPortMonitorHooks{};
        PortMonitorHooks.AddReceived = [](std::string_view quoted, bool processed) {
            ASSERT_GE(quoted.size(), 2u);
            ASSERT_EQ(quoted.front(), '\'');
            ASSERT_EQ(quoted.back(), '\'');
            gDelivered.push_back({std::string(quoted.substr(1, quoted.size() - 2)), processed});
        };
        PortMonitorHooks.AddChar = [](unsigned char c) { gMonitorChars.push_back(c); };
        PortMonitorHooks.MarkPacketEnd = [] { gMonitorChars.push_back(-1); };
        PortMonitorHooks.MarkPortClosed = [] { gMonitorChars.push_back(-2); };
        for (int ch = 1; ch < ChannelCount; ++ch)
            Terminal.AddReader(ch, reinterpret_cast<TDWElement *>(&gReaderTag));
        Port.Monitor = true;
    }
    void TearDown() override
    {
        Terminal.ClearReaders();
        HubHooks = THubHooks{};
        PortMonitorHooks = TPortMonitorHooks{};
    }

    std::vector<Delivered> Stream(const std::vector<std::string> &reads)
    {
        gDelivered.clear();
        TStreamFramer framer(&Port);
        for (const std::string &r : reads)
            framer.Feed(r);
        return gDelivered;
    }
    std::vector<Delivered> Packets(const std::vector<std::string> &packets)
    {
        gDelivered.clear();
        for (const std::string &p : packets)
            Port.ScanPacket(p);
        return gDelivered;
    }

    TDWPort Port;
};

std::string Frame(int channel, std::size_t totalBytes)
{
    // "#<ch>S" + filler + ";" of exactly totalBytes bytes
    std::string head = "#" + std::to_string(channel) + "S";
    return head + std::string(totalBytes - head.size() - 1, 'a') + ";";
}

struct Case {
    const char *Name;
    std::vector<std::string> Input;
    std::vector<Delivered> Stream; // as reads of one stream
    std::vector<Delivered> Packet; // as separate packets
};

const std::vector<Case> &Cases()
{
    static const std::vector<Case> cases = {
        {"plain", {"#5F1;"}, {{"#5F1;", true}}, {{"#5F1;", true}}},
        {"text around", {"abc#5F1;xyz"}, {{"#5F1;", true}}, {{"#5F1;", true}}},
        {"two in one read",
         {"#1F1;#2F2;"},
         {{"#1F1;", true}, {"#2F2;", true}},
         {{"#1F1;", true}, {"#2F2;", true}}},
        {"hash restarts", {"#1F5#2F6;"}, {{"#2F6;", true}}, {{"#2F6;", true}}},
        {"across reads", {"#5F", "1", "2;"}, {{"#5F12;", true}}, {}},
        {"open at packet end",
         {"abc#5F1;xyz#6F", "2;"},
         {{"#5F1;", true}, {"#6F2;", true}},
         {{"#5F1;", true}}},
        {"slash prefix", {"/#5F1;"}, {{"#5F1;", false}}, {{"#5F1;", false}}},
        {"slash then blank", {"/ #5F1;"}, {{"#5F1;", true}}, {{"#5F1;", true}}},
        {"slash ends a read", {"xx/", "#7F1;"}, {{"#7F1;", false}}, {{"#7F1;", true}}},
        {"slash in a discarded frame", {"#12/#5F1;"}, {{"#5F1;", false}}, {{"#5F1;", false}}},
        {"slash after a finished frame",
         {"#1F1;/#2F2;"},
         {{"#1F1;", true}, {"#2F2;", false}},
         {{"#1F1;", true}, {"#2F2;", false}}},
        {"CR kept", {"#5S a\rb;"}, {{"#5S a\rb;", true}}, {{"#5S a\rb;", true}}},
        {"LF kept", {"#5S a\nb;"}, {{"#5S a\nb;", true}}, {{"#5S a\nb;", true}}},
        {"LF after CR dropped", {"#5S a\r\nb;"}, {{"#5S a\rb;", true}}, {{"#5S a\rb;", true}}},
        {"LF after CR across reads", {"#5S a\r", "\nb;"}, {{"#5S a\rb;", true}}, {}},
        {"LF after two CR", {"#5S\r\r\n;"}, {{"#5S\r\r;", true}}, {{"#5S\r\r;", true}}},
        {"TAB and other controls dropped",
         {std::string("#5S a\t\x01\x1b\x00", 9) + "b;"},
         {{"#5S ab;", true}},
         {{"#5S ab;", true}}},
        {"DEL and high bytes kept",
         {"#5S\x7f\xc3\xa4\xff;"},
         {{"#5S\x7f\xc3\xa4\xff;", true}},
         {{"#5S\x7f\xc3\xa4\xff;", true}}},
        {"255 bytes accepted", {Frame(5, 255)}, {{Frame(5, 255), true}}, {{Frame(5, 255), true}}},
        {"dropped controls take no place",
         {"#5S" + std::string(251, 'a') + "\t\t\t;"},
         {{Frame(5, 255), true}},
         {{Frame(5, 255), true}}},
        // Stream: scanning for "#" resumes after the overlong frame; packet:
        // the rest of the packet is discarded.
        {"256 bytes dropped", {Frame(5, 256) + "#6F1;"}, {{"#6F1;", true}}, {}},
        {"256 bytes, next read", {Frame(5, 256), "#6F1;"}, {{"#6F1;", true}}, {{"#6F1;", true}}},
        {"overlong then slash", {"#5S" + std::string(300, 'a') + "/#6F1;"}, {{"#6F1;", false}}, {}},
        {"overlong tail is not a frame", {"#5S" + std::string(260, 'a') + "x;"}, {}, {}},
        {"no hash", {"5F1;"}, {}, {}},
        {"no semicolon", {"#5F1"}, {}, {}},
        {"hash at 255 restarts",
         {"#5S" + std::string(252, 'a') + "#6F1;"},
         {{"#6F1;", true}},
         {{"#6F1;", true}}},
    };
    return cases;
}

TEST_F(FramingTest, StreamTable)
{
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Stream(c.Input), c.Stream);
    }
}

TEST_F(FramingTest, PacketTable)
{
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Packets(c.Input), c.Packet);
    }
}

TEST_F(FramingTest, DeliveredFramesReachTheHub)
{
    Stream({"#5F12,5;", "/#6F2;", "#7S hi;"});
    EXPECT_EQ(Terminal.Channels[5].Value, 12.5);
    EXPECT_EQ(Terminal.Channels[6].Value, 2);
    EXPECT_EQ(Terminal.Channels[7].Text, " hi");
    // The hub still checks the frame: a framed but malformed one is dropped
    // and reported unprocessed.
    Terminal.Channels[5].Value = 1;
    EXPECT_EQ(Stream({"#5F1x;"}), (std::vector<Delivered>{{"#5F1x;", false}}));
    EXPECT_EQ(Terminal.Channels[5].Value, 1);
}

TEST_F(FramingTest, StreamResetDiscardsThePartialFrame)
{
    gDelivered.clear();
    TStreamFramer framer(&Port);
    framer.Feed(std::string_view("#5F12"));
    EXPECT_TRUE(framer.InFrame());
    framer.Reset(); // read error or hang-up
    EXPECT_FALSE(framer.InFrame());
    framer.Feed(std::string_view("3;"));
    EXPECT_TRUE(gDelivered.empty());
    framer.Feed(std::string_view("/"));
    framer.Reset();
    framer.Feed(std::string_view("#5F4;")); // the byte before counts as a blank again
    EXPECT_EQ(gDelivered, (std::vector<Delivered>{{"#5F4;", true}}));
}

TEST_F(FramingTest, MonitorGetsEveryByteAndPacketEnds)
{
    Packets({"#1F2;", "x\xff"});
    EXPECT_EQ(gMonitorChars, (std::vector<int>{'#', '1', 'F', '2', ';', -1, 'x', 0xff, -1}));

    gMonitorChars.clear();
    Stream({"#1F", "2;\t"});
    EXPECT_EQ(gMonitorChars, (std::vector<int>{'#', '1', 'F', '2', ';', '\t'}));

    gMonitorChars.clear();
    Port.MonitorPortClosed();
    EXPECT_EQ(gMonitorChars, (std::vector<int>{-2}));
}

TEST_F(FramingTest, OverlongPacketStopsFeedingTheMonitor)
{
    const std::string p = Frame(5, 256) + "#6F1;";
    Packets({p});
    // Scanned up to and including the byte that made the frame too long.
    ASSERT_EQ(gMonitorChars.size(), 256u + 1u);
    EXPECT_EQ(gMonitorChars.back(), -1);
}

TEST_F(FramingTest, NothingGoesToAnUnmonitoredMonitor)
{
    Port.Monitor = false;
    EXPECT_EQ(Packets({"#1F2;"}), (std::vector<Delivered>{}));
    Stream({"#1F2;"});
    Port.MonitorPortClosed();
    EXPECT_TRUE(gMonitorChars.empty());
    EXPECT_EQ(Terminal.Channels[1].Value, 2); // still delivered to the hub
}

TEST(FramingRules, SkippedControls)
{
    EXPECT_FALSE(TDWPort::IsSkippedControl(13, 'A'));
    EXPECT_FALSE(TDWPort::IsSkippedControl(13, 13));
    EXPECT_FALSE(TDWPort::IsSkippedControl(10, 'A'));
    EXPECT_TRUE(TDWPort::IsSkippedControl(10, 13));
    EXPECT_TRUE(TDWPort::IsSkippedControl(9, 'A'));
    EXPECT_TRUE(TDWPort::IsSkippedControl(0, 'A'));
    EXPECT_TRUE(TDWPort::IsSkippedControl(31, 'A'));
}

TEST(FramingRules, CommandStart)
{
    EXPECT_TRUE(TDWPort::IsCommandStart("#1F1;", 1));
    EXPECT_TRUE(TDWPort::IsCommandStart("x#1F1;", 2));
    EXPECT_FALSE(TDWPort::IsCommandStart("/#1F1;", 2));
}

} // namespace
