// The TCP server under many clients and a short supply of descriptors, with
// real clients on 127.0.0.1: the number of clients is bounded, a client
// costs the server one descriptor (its socket: no event loop, no wake-up
// descriptor of its own), and an accept that finds no free descriptor waits
// and tries again instead of ending the program.

#include "test_sockets_hub.h"

#include "interfaces/uSockets.h"
#include "interfaces/uTCPServerPort.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <memory>
#include <set>

namespace
{

// The descriptors this process has open.
std::set<int> OpenFds()
{
    std::set<int> fds;
    DIR *d = ::opendir("/proc/self/fd");
    if (!d)
        return fds;
    const int own = ::dirfd(d);
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != own)
            fds.insert(std::atoi(e->d_name));
    ::closedir(d);
    return fds;
}

// A plain client socket, connected (or connecting) to 127.0.0.1:port.
class RawClient
{
public:
    RawClient() : Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~RawClient()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool Connect(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(Fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    bool Send(const std::string &s)
    {
        return ::send(Fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // The server closed the connection within ms (end of stream or reset).
    bool ClosedByPeer(int ms)
    {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        char c = 0;
        return ::recv(Fd, &c, 1, MSG_DONTWAIT) <= 0;
    }

    int Fd;
};

// Sets the soft limit of open files for the test's duration.
class FileLimit
{
public:
    FileLimit() { ::getrlimit(RLIMIT_NOFILE, &FSaved); }
    ~FileLimit() { Restore(); }
    bool Set(rlim_t soft)
    {
        rlimit r = FSaved;
        r.rlim_cur = soft;
        return ::setrlimit(RLIMIT_NOFILE, &r) == 0;
    }
    void Restore() { ::setrlimit(RLIMIT_NOFILE, &FSaved); }

private:
    rlimit FSaved{};
};

class TcpServerLimits : public TcpServerHubTest
{
protected:
    // Connects n clients and waits until the server holds `expected`.
    std::vector<std::unique_ptr<RawClient>> ConnectClients(int n, int expected)
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < n; ++i) {
            clients.push_back(std::make_unique<RawClient>());
            EXPECT_TRUE(clients.back()->Connect(ServerPort)) << i;
        }
        EXPECT_TRUE(WaitUntil([&] { return Server->ClientCount() == expected; }))
            << Server->ClientCount();
        return clients;
    }

    // The number of waits for data the first client's thread has begun.
    unsigned FirstClientWaits()
    {
        std::lock_guard<std::mutex> lk(Server->ClientsLock);
        return Server->Clients.empty() ? 0u : Server->Clients.front()->ReceiveWaits.load();
    }

    // The first client may set up what every later one shares. A frame the
    // hub sends reaches a client only once the hub's transmit thread runs,
    // and so has made the descriptors that thread keeps for itself.
    static void AwaitHubThreads(RawClient &client)
    {
        ASSERT_TRUE(Terminal.SendCommand(5, "#5F1;"));
        pollfd sent{client.Fd, POLLIN, 0};
        ASSERT_EQ(::poll(&sent, 1, 10000), 1);
    }
};

} // namespace

TEST_F(TcpServerLimits, ClientsBeyondTheBoundAreClosedAtOnce)
{
    TestReader &r5 = Reader(5);
    ConnectHub(Server);
    auto clients = ConnectClients(TTCPServer::MaxClients, TTCPServer::MaxClients);

    // One more: closed by the server, and the count stays.
    RawClient extra;
    ASSERT_TRUE(extra.Connect(ServerPort));
    EXPECT_TRUE(extra.ClosedByPeer(5000));
    Settle(100);
    EXPECT_EQ(Server->ClientCount(), TTCPServer::MaxClients);

    // One leaves: the next client is taken and its frames arrive.
    clients.front().reset();
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == TTCPServer::MaxClients - 1; }));
    RawClient next;
    ASSERT_TRUE(next.Connect(ServerPort));
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == TTCPServer::MaxClients; }));
    ASSERT_TRUE(next.Send("#5F7;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1; }));
    EXPECT_EQ(r5.ValuesCopy(), std::vector<double>{7});
    EXPECT_FALSE(next.ClosedByPeer(50));
}

TEST_F(TcpServerLimits, AClientCostsTheServerOneDescriptor)
{
    ConnectHub(Server);
    auto first = ConnectClients(1, 1);
    ASSERT_NO_FATAL_FAILURE(AwaitHubThreads(*first.front()));
    const std::size_t before = OpenFds().size();
    constexpr int N = 20;
    auto clients = ConnectClients(N, N + 1);
    // Each client: the test's socket and the server's, nothing else.
    EXPECT_EQ(OpenFds().size() - before, std::size_t(2 * N));
    clients.clear();
    first.clear();
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == 0; }));
}

TEST_F(TcpServerLimits, AcceptWithoutAFreeDescriptorWaitsAndTakesTheClientLater)
{
    TestReader &r5 = Reader(5);
    ConnectHub(Server);
    auto first = ConnectClients(1, 1);
    ASSERT_NO_FATAL_FAILURE(AwaitHubThreads(*first.front()));
    // While no descriptor is free, the sanitizer's runtime cannot look at an
    // object of a type it has not met at that place before (it reads memory
    // through a pipe) and takes a sound object for a broken one. So all that
    // runs then has run before: a frame of the first client goes the whole
    // way, and its thread goes on to wait in vain.
    ASSERT_TRUE(first.front()->Send("#5F2;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 1; }));
    const unsigned waits = FirstClientWaits();
    ASSERT_TRUE(WaitUntil([&] { return FirstClientWaits() >= waits + 2; }));
    // Sockets made now: connecting them later needs no new descriptor.
    constexpr int Fitting = 3;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < Fitting + 1; ++i)
        clients.push_back(std::make_unique<RawClient>());

    // A limit that leaves exactly Fitting free descriptors.
    const std::set<int> open = OpenFds();
    int limit = 0;
    for (int free = 0; free < Fitting; ++limit)
        if (!open.count(limit))
            ++free;
    FileLimit files;
    ASSERT_TRUE(files.Set(rlim_t(limit)));
    // What happens meanwhile is only noted: a failing check would write its
    // message without a free descriptor.
    bool fittingConnected = true;
    for (int i = 0; i < Fitting; ++i)
        fittingConnected = clients[std::size_t(i)]->Connect(ServerPort) && fittingConnected;
    const bool fittingTaken = WaitUntil([&] { return Server->ClientCount() == Fitting + 1; });
    // This one finds no free descriptor: it waits in the backlog.
    const bool lastConnected = clients[Fitting]->Connect(ServerPort);
    Settle(400);
    const int held = Server->ClientCount();
    const bool lastClosed = clients[Fitting]->ClosedByPeer(0);

    // Descriptors again: it is taken, and so are its frames.
    files.Restore();
    ASSERT_TRUE(fittingConnected);
    ASSERT_TRUE(fittingTaken);
    ASSERT_TRUE(lastConnected);
    EXPECT_EQ(held, Fitting + 1);
    EXPECT_FALSE(lastClosed);
    ASSERT_TRUE(WaitUntil([&] { return Server->ClientCount() == Fitting + 2; }));
    ASSERT_TRUE(clients[Fitting]->Send("#5F3;"));
    ASSERT_TRUE(clients[0]->Send("#5F4;"));
    ASSERT_TRUE(WaitUntil([&] { return r5.Count == 3; }));
    Terminal.Disconnect();
    EXPECT_EQ(Server->ClientCount(), 0);
}
