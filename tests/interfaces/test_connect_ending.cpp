// A connect of real interfaces on 127.0.0.1 in which the program starts to
// end (a signal) while the first interface opens: the interfaces after it
// are never opened, the one that opened closes again, the hub stays
// disconnected and the peers hear nothing. An interface that waits for its
// peer (a TCP client whose server never answers the connect, a URL whose
// server never answers the request, a serial line settling) waits with
// event passes; the end that a pass brings gives its open up at once. So
// does an interface whose address is a name the name server never answers
// for; a name that is not known fails as an address that cannot be used, and
// a reconnecting client's lookup on its own thread ends with its disconnect.

#include "test_loopback.h"
#include "test_name_lookup.h"
#include "test_sockets_hub.h"

#include "interfaces/uUDPPort.h"

#include <fcntl.h>
#include <stdlib.h>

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

namespace
{

// The slave side of a pseudo-terminal pair, whose master the test holds.
struct PtySlave {
    int Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string Name;
    PtySlave()
    {
        char name[128] = {};
        if (Master >= 0 && ::grantpt(Master) == 0 && ::unlockpt(Master) == 0 &&
            ::ptsname_r(Master, name, sizeof name) == 0)
            Name = name;
    }
    ~PtySlave()
    {
        if (Master >= 0)
            ::close(Master);
    }
};

enum class TWaiting { TcpClient, Url, Serial, NamedTcpServer, NamedUdpPeer, NamedUrl };

// A name no name server knows (the tests' lookup stands in for it).
const char *const Named = "dev.dw-test.example";

} // namespace

TEST_F(ConnectEndingTest, AnOpenThatWaitsPassesEventsAndGivesUpWhenThePassEndsTheProgram)
{
    SilentTcpServer silent;
    MuteTcpServer mute;
    PtySlave pty;
    ASSERT_GT(silent.Port(), 0);
    ASSERT_GT(mute.Port(), 0);
    ASSERT_FALSE(pty.Name.empty());
    TSilentNames names;
    for (const TWaiting w :
         {TWaiting::TcpClient, TWaiting::Url, TWaiting::Serial, TWaiting::NamedTcpServer,
          TWaiting::NamedUdpPeer, TWaiting::NamedUrl}) {
        SCOPED_TRACE(static_cast<int>(w));
        TDWPort *waiting = nullptr;
        switch (w) {
        case TWaiting::TcpClient: {
            auto *tcp = TTCPConnection::PortCreate();
            tcp->Port = "0";
            tcp->ClientPort = std::to_string(silent.Port());
            waiting = tcp;
            break;
        }
        case TWaiting::Url: {
            auto *url = TURLPort::PortCreate();
            url->Url = "http://127.0.0.1:" + std::to_string(mute.Port()) + "/p";
            waiting = url;
            break;
        }
        case TWaiting::Serial: {
            auto *serial = TComPort::PortCreate();
            serial->PortName = pty.Name;
            waiting = serial;
            break;
        }
        case TWaiting::NamedTcpServer: {
            auto *tcp = TTCPConnection::PortCreate();
            tcp->Port = "0";
            tcp->ClientIp = Named;
            waiting = tcp;
            break;
        }
        case TWaiting::NamedUdpPeer: {
            auto *udp = TUDPPort::PortCreate();
            udp->Ip = "127.0.0.1";
            udp->Port = "0";
            udp->ClientIp = Named;
            waiting = udp;
            break;
        }
        case TWaiting::NamedUrl: {
            auto *url = TURLPort::PortCreate();
            url->Url = "http://" + std::string(Named) + ":" + std::to_string(mute.Port()) + "/p";
            waiting = url;
            break;
        }
        }
        TUdpSocket peer;
        TUDPPort *after = LoopbackUdpPort(peer);
        // The connect's own pass comes first; the second is one the open
        // makes while it waits, and brings the end.
        int passes = 0;
        HubHooks.ProcessEvents = [&] {
            if (++passes == 2)
                TerminationRequested.store(true);
        };
        for (bool &shown : LabelsShown)
            shown = false;

        Terminal.Connect();

        EXPECT_GE(passes, 2) << "the open waited without an event pass";
        EXPECT_FALSE(Terminal.Connected.load());
        EXPECT_FALSE(waiting->Connected.load());
        EXPECT_FALSE(after->Connected.load());
        EXPECT_EQ(after->Thread, nullptr) << "an interface opened after the end";
        // An open given up for the end is no lost connection.
        EXPECT_FALSE(LabelsShown[static_cast<int>(TLossKind::ConnLost)]);
        // A lookup is given up, not waited out.
        EXPECT_EQ(names.ReturnedCount(), 0);
        TDWPort::FreeAll();
        TerminationRequested.store(false);
    }
}

TEST_F(ConnectEndingTest, ANameThatIsNotKnownFailsAsAnAddressThatCannotBeUsed)
{
    TSilentNames names(1000); // every name is unknown
    // Each interface with one of its addresses a name.
    const std::vector<std::function<TDWPort *()>> named = {
        [] {
            auto *tcp = TTCPConnection::PortCreate();
            tcp->Port = "0";
            tcp->ClientIp = Named;
            return tcp;
        },
        [] {
            auto *tcp = TTCPConnection::PortCreate();
            tcp->Ip = Named;
            return tcp;
        },
        [] {
            auto *udp = TUDPPort::PortCreate();
            udp->Ip = "127.0.0.1";
            udp->Port = "0";
            udp->ClientIp = Named;
            return udp;
        },
        [] {
            auto *udp = TUDPPort::PortCreate();
            udp->Ip = Named;
            return udp;
        },
        [] {
            auto *server = TTCPServer::PortCreate();
            server->Ip = Named;
            return server;
        },
        [] {
            auto *url = TURLPort::PortCreate();
            url->Url = "http://" + std::string(Named) + "/p";
            return url;
        },
    };
    for (std::size_t i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(i);
        for (bool &shown : LabelsShown)
            shown = false;
        const int asked = names.AskedCount();
        TDWPort *port = named[i]();

        ExpectConnectFails(port);

        EXPECT_EQ(names.AskedCount(), asked + 1) << "the name was not looked up";
        TDWPort::FreeAll();
    }
}

TEST_F(ConnectEndingTest, AReconnectingClientsLookupEndsWithItsDisconnect)
{
    // The connect's lookup fails; the client's thread then tries again and
    // its lookup is never answered.
    TSilentNames names(1);
    auto *tcp = TTCPConnection::PortCreate();
    tcp->Port = "0";
    tcp->ClientIp = Named;
    tcp->AutoReconnect = true;
    ConnectHub(tcp);
    ASSERT_TRUE(WaitUntil([&] { return names.AskedCount() == 2; })) << "no lookup on the thread";

    Terminal.Disconnect();

    EXPECT_EQ(tcp->Thread, nullptr);
    EXPECT_EQ(names.ReturnedCount(), 1) << "the disconnect waited for the lookup";
}
