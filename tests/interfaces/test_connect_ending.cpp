// A connect of real UDP interfaces on 127.0.0.1 in which the program starts
// to end (a signal) while the first interface opens: the interfaces after it
// are never opened, the one that opened closes again, the hub stays
// disconnected and the peers hear nothing.

#include "test_sockets_hub.h"

#include "interfaces/uUDPPort.h"

namespace
{

class ConnectEndingTest : public HubTest
{
protected:
    void TearDown() override
    {
        TerminationRequested.store(false);
        HubTest::TearDown();
    }
};

} // namespace

TEST_F(ConnectEndingTest, NoInterfaceOpensAfterTheSignal)
{
    TUdpSocket firstPeer, secondPeer;
    TUDPPort *first = LoopbackUdpPort(firstPeer);
    TUDPPort *second = LoopbackUdpPort(secondPeer);
    std::vector<TDWPort *> opened;
    // Each interface shows its mark once it has tried to open; the signal
    // comes as the first one has opened.
    PortViewHooks.ShowStatus = [&](TDWPort &p, bool ok) {
        if (ok)
            opened.push_back(&p);
        TerminationRequested.store(true);
    };

    Terminal.Connect();

    EXPECT_EQ(opened, std::vector<TDWPort *>{first});
    EXPECT_FALSE(Terminal.Connected.load());
    EXPECT_FALSE(first->Connected.load());
    EXPECT_EQ(first->Thread, nullptr); // its socket and thread are gone again
    EXPECT_FALSE(second->Connected.load());
    EXPECT_EQ(second->Thread, nullptr);
    EXPECT_FALSE(Terminal.SendCommand(7, "#7F1;"));
    char buf[64];
    EXPECT_LE(firstPeer.Recv(buf, sizeof buf, 0), 0);
    EXPECT_LE(secondPeer.Recv(buf, sizeof buf, 0), 0);
}
