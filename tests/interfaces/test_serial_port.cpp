/*
 * Tests the serial interface against a pseudo-terminal pair. SerialPeer holds the master side: it
 * writes raw bytes that the interface reads, and after StartReading a TPeerReader thread collects
 * what the interface sends. SerialPortTest extends the hub fixture. Its SetUp creates a TComPort
 * named after the slave device and leaves it unconnected, and each test then connects the hub
 * through it. The tests cover framing of input split over reads, outgoing commands, hang-up,
 * disconnect, the channel filter, traffic both ways at once, and the port's saved section.
 */
#include "test_sockets_hub.h"

#include "interfaces/uComPort.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>

namespace
{

// The far end of the serial line: the master of a pseudo-terminal pair;
// the interface opens the slave device.
class SerialPeer
{
public:
    SerialPeer()
    {
        // O_NOCTTY keeps the master from becoming the test process's controlling terminal. If
        // opening, grantpt, unlockpt or the name lookup fails, SlaveName stays empty and SetUp's
        // assertion stops the test.
        FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster >= 0 && grantpt(FMaster) == 0 && unlockpt(FMaster) == 0) {
            char name[128] = {};
            if (ptsname_r(FMaster, name, sizeof(name)) == 0)
                SlaveName = name;
        }
    }
    ~SerialPeer()
    {
        // The reader thread polls and reads FMaster, so it is joined before the descriptor is
        // closed.
        StopReading();
        HangUp();
    }
    std::string SlaveName;

    bool Write(std::string_view s)
    {
        while (!s.empty()) {
            // write may take only part of the data. The loop drops the written prefix and retries,
            // and returns false on an error or a zero-byte write.
            const ssize_t n = ::write(FMaster, s.data(), s.size());
            if (n <= 0)
                return false;
            s.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    void StartReading()
    {
        // Each call waits at most 20 ms, so the thread checks its stop flag at least that often.
        // It answers 0 on a timeout and -1 when read fails or returns 0 (for example after
        // HangUp), and -1 ends the thread.
        FReader.Start([this](char *buf, int size) {
            pollfd p{FMaster, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                return 0;
            const ssize_t n = ::read(FMaster, buf, static_cast<std::size_t>(size));
            return n > 0 ? static_cast<int>(n) : -1;
        });
    }
    void StopReading() { FReader.Stop(); }
    std::string Got() { return FReader.Got(); }
    // Closing the master is what the interface sees as the line going away. Setting -1 keeps the
    // destructor from closing it again.
    void HangUp()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        FMaster = -1;
    }

private:
    int FMaster = -1;
    TPeerReader FReader;
};

class SerialPortTest : public HubTest
{
protected:
    SerialPeer Peer;
    TComPort *Port = nullptr;

    void SetUp() override
    {
        HubTest::SetUp();
        ASSERT_FALSE(Peer.SlaveName.empty());
        Port = TComPort::PortCreate();
        Port->PortName = Peer.SlaveName;
    }
    void ConnectHub() { HubTest::ConnectHub(Port); }
};

} // namespace

TEST_F(SerialPortTest, FramesBothWaysAcrossReads)
{
    TestReader &r5 = Reader(5);
    TestReader &r6 = Reader(6);
    TestReader &r7 = Reader(7);
    ConnectHub();
    Peer.StartReading();

    // "/" before "#": stored without notifying the readers.
    ASSERT_TRUE(Peer.Write("xx/#7F1;"));
    // Split across writes, and "#" restarting a frame.
    ASSERT_TRUE(Peer.Write("#5F9#5F1"));
    // The pause makes it likely that "2;" arrives in a later read than "#5F1". Together they close
    // as 12, and the earlier "#5F9" is discarded by the "#" that follows it.
    Settle(50);
    ASSERT_TRUE(Peer.Write("2;"));
    // Carriage return kept, line feed after it dropped, tab dropped.
    ASSERT_TRUE(Peer.Write("#6S a\r\n\tb;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1 && r6.Count == 1; }));
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{12});
    EXPECT_EQ(r6.TextsCopy(), std::vector<std::string>{" a\rb"});
    // Channel 7 took the 1 from "xx/#7F1;" even though its reader was never called.
    EXPECT_EQ(StoredValue(7), 1);
    EXPECT_EQ(r7.Count, 0);

    // The command goes from the hub out through the port. The peer must read exactly this one
    // frame.
    ASSERT_TRUE(Terminal.SendCommand(9, "#9SHallo;"));
    ASSERT_TRUE(WaitUntil([&] { return Peer.Got() == "#9SHallo;"; }));
}

TEST_F(SerialPortTest, HangUpDiscardsPartialFrameAndDisconnects)
{
    TestReader &r5 = Reader(5);
    ConnectHub();
    // "#5F1;" closes and is delivered. "#5F12" stays open, and the pause lets it reach the
    // interface before the hang-up.
    ASSERT_TRUE(Peer.Write("#5F1;#5F12"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1; }));
    Settle(50);
    Peer.HangUp();
    // The hub's poll finds the line gone; with no interface left the hub
    // disconnects.
    ASSERT_TRUE(WaitUntil([&] { return !Terminal.Connected.load(); }));
    EXPECT_FALSE(Port->Connected.load());
    EXPECT_EQ(Port->Thread, nullptr);
    EXPECT_TRUE(LabelsShown[static_cast<int>(TLossKind::ConnLost)]);
    // The cut-off frame was not closed and delivered.
    EXPECT_EQ(r5.Count, 1);
    // Still 1, so the open frame's 12 was never applied.
    EXPECT_EQ(StoredValue(5), 1);
}

TEST_F(SerialPortTest, DisconnectDiscardsPartialFrame)
{
    TestReader &r5 = Reader(5);
    ConnectHub();
    ASSERT_TRUE(Peer.Write("#5F7"));
    Settle(100);
    // A null Thread right after Disconnect shows the interface's thread is gone by the time
    // Disconnect returns.
    Terminal.Disconnect();
    EXPECT_EQ(Port->Thread, nullptr);
    EXPECT_EQ(r5.Count, 0);
}

TEST_F(SerialPortTest, DefaultPortFailsToConnect)
{
    // Removes the fixture's port, so the default-constructed port is the only interface the hub
    // tries.
    TDWPort::FreeAll();
    TComPort *p = TComPort::PortCreate();
    EXPECT_EQ(p->PortName, "COM5");
    ExpectConnectFails(p);
    EXPECT_EQ(p->Thread, nullptr);
}

TEST_F(SerialPortTest, ChannelFilterAppliesBothWays)
{
    TestReader &r60 = Reader(60);
    TestReader &r120 = Reader(120);
    // The filter is set before connecting. Incoming channel 120 inside 100..200 reaches its
    // reader, and 60 does not.
    Port->FilterActive = true;
    Port->FilterLow = 100;
    Port->FilterHigh = 200;
    ConnectHub();
    Peer.StartReading();
    ASSERT_TRUE(Peer.Write("#60F1;#120F2;"));
    ASSERT_TRUE(WaitUntil([&] { return r120.Count == 1; }));
    EXPECT_EQ(r60.Count, 0);
    EXPECT_FALSE(Terminal.SendCommand(60, "#60F1;"));
    EXPECT_TRUE(Terminal.SendCommand(30, "#30F1;"));
    ASSERT_TRUE(WaitUntil([&] { return Peer.Got() == "#30F1;"; }));
}

TEST_F(SerialPortTest, FloodInWhileSending)
{
    TestReader &r5 = Reader(5);
    ConnectHub();
    Peer.StartReading();
    // Baseline for the memory check in ExpectSendLossAndBoundedMemory.
    const long rssBefore = ResidentBytes();

    TSendFlood flood;
    // Each frame is 5 bytes, 500000 in all. Pieces of 1009 bytes (201 frames plus 4 bytes) end
    // mid-frame, so frames straddle writes.
    const std::string all = NumberFrames(100000);
    std::thread writer([&] {
        for (std::size_t pos = 0; pos < all.size(); pos += 1009)
            if (!Peer.Write(std::string_view(all).substr(pos, 1009)))
                break;
    });
    // Allows up to 120 s. The writer is joined before the flood stops, so outgoing traffic lasts
    // through all input.
    const bool allIn = WaitUntil([&] { return r5.Count >= 100000; }, 120000);
    writer.join();
    flood.Stop();

    EXPECT_TRUE(allIn);
    EXPECT_EQ(r5.Count, 100000);
    // Some of the flood's channel-20 frames reached the peer while it was writing.
    EXPECT_FALSE(Peer.Got().empty());
    ExpectSendLossAndBoundedMemory(rssBefore);
}

TEST_F(SerialPortTest, SectionRoundTripDefaultsAndCaption)
{
    // Sections are declared once per process. FreeAll then makes the new port the only one, so its
    // defaults are printed.
    EnsurePortSections();
    TDWPort::FreeAll();
    TComPort *p = TComPort::PortCreate();
    EXPECT_EQ(p->GetCaption(), "COM5 | 115200");
    EXPECT_EQ(p->FileSet, TComPort::FileSetDecl);
    EXPECT_EQ(SectionText(*TComPort::FileSetDecl, p), "DWCOMPORT\n"
                                                      "disabled false\n"
                                                      "port \"COM5\"\n"
                                                      "baudrate 115200\n"
                                                      "databit 8\n"
                                                      "parity \"N\"\n"
                                                      "stopbit 0\n"
                                                      "filterActive false\n"
                                                      "filterBounds x=50 y=999\n");
    TDWPort::FreeAll();
    // Each "DWCOMPORT" header starts a new port, so two are made. The second sets only parity and
    // filterBounds, and gets its other values from the defaults.
    LoadSectionsFromText("DWCOMPORT\n"
                         "port \"/dev/ttyUSB0\"\n"
                         "baudrate 9600\n"
                         "databit 7\n"
                         "parity \"E\"\n"
                         "stopbit 2\n"
                         "DWCOMPORT\n"
                         "parity \"\"\n"
                         "filterBounds x=100 y=200\n",
                         FileSetList());
    ASSERT_EQ(TDWPort::PortList.size(), 2u);
    auto *a = dynamic_cast<TComPort *>(TDWPort::PortList[0]);
    auto *b = dynamic_cast<TComPort *>(TDWPort::PortList[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->PortName, "/dev/ttyUSB0");
    EXPECT_EQ(a->Baudrate, 9600);
    EXPECT_EQ(a->Databit, 7);
    EXPECT_EQ(a->Parity, 'E');
    EXPECT_EQ(a->Stopbit, 2);
    EXPECT_EQ(a->GetCaption(), "/dev/ttyUSB0 | 9600");
    // An empty parity keeps the default.
    EXPECT_EQ(b->Parity, 'N');
    // filterBounds x and y load as the low and high filter bounds.
    EXPECT_EQ(b->FilterLow.load(), 100);
    EXPECT_EQ(b->FilterHigh.load(), 200);
}
