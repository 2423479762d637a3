/*
 * Tests the socket wrappers directly over loopback, without the hub: TCP connect, bind errors,
 * send and receive both ways, receive timeout versus peer close, Abort waking blocked calls from
 * another thread, send timeout, UDP datagrams with their sender, and the host name and address
 * helpers. Listener binds port "0" so the system picks a free port, which LocalPort reads back.
 * RecvAll gathers TCP bytes until a wanted count arrives or it gives up.
 */
#include "interfaces/uSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

namespace
{

std::string PortText(int port)
{
    return std::to_string(port);
}

// A listener on 127.0.0.1 with an ephemeral port.
struct Listener {
    TTcpSocket sock;
    int port = 0;
    Listener()
    {
        sock.SetReuseAddress(true);
        EXPECT_TRUE(sock.Bind("127.0.0.1", "0"));
        EXPECT_TRUE(sock.Listen());
        port = sock.LocalPort();
    }
    int AcceptOne()
    {
        // Waits up to 10 s for a pending connection. It answers -1 otherwise, so the server socket
        // built from it is not open.
        if (!sock.CanAccept(10000))
            return -1;
        return sock.Accept();
    }
};

std::string RecvAll(TTcpSocket &s, std::size_t want)
{
    std::string got;
    char buf[256];
    // Makes at most 200 tries of 50 ms (about 10 s). Timeouts are retried, and any other error or
    // a closed connection ends the loop. A short result then fails the comparison instead of
    // hanging.
    for (int i = 0; i < 200 && got.size() < want; ++i) {
        const int n = s.Recv(buf, sizeof(buf), 50);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        else if (s.LastError() != SockErrTimeout)
            break;
    }
    return got;
}

} // namespace

TEST(SocketsTcp, ConnectSendReceiveBothWays)
{
    Listener l;
    TTcpSocket client;
    // Binding the client first checks that a bound socket can still connect. The server sees this
    // bound port as its remote port.
    ASSERT_TRUE(client.Bind("127.0.0.1", "0"));
    ASSERT_TRUE(client.Connect("127.0.0.1", PortText(l.port), 3000)) << client.LastError();
    TTcpSocket server(l.AcceptOne());
    ASSERT_TRUE(server.IsOpen());
    EXPECT_EQ(server.RemoteAddress(), "127.0.0.1");
    EXPECT_EQ(server.RemotePort(), client.LocalPort());

    ASSERT_TRUE(client.SendText("#5F1;"));
    EXPECT_EQ(RecvAll(server, 5), "#5F1;");
    ASSERT_TRUE(server.SendText("#6SHallo;"));
    EXPECT_EQ(RecvAll(client, 9), "#6SHallo;");
}

TEST(SocketsTcp, ReceiveTimeoutAndPeerClose)
{
    Listener l;
    TTcpSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", PortText(l.port), 3000));
    TTcpSocket server(l.AcceptOne());
    char buf[16];
    // With nothing sent, Recv returns 0 and LastError tells the timeout apart from a close. A
    // close also returns 0, but with SockErrClosed.
    EXPECT_EQ(server.Recv(buf, sizeof(buf), 20), 0);
    EXPECT_EQ(server.LastError(), SockErrTimeout);

    client.Close();
    int n = 0;
    for (int i = 0; i < 100; ++i) {
        n = server.Recv(buf, sizeof(buf), 50);
        if (server.LastError() != SockErrTimeout)
            break;
    }
    EXPECT_EQ(n, 0);
    EXPECT_EQ(server.LastError(), SockErrClosed);
    // Writing to the closed connection reports an error instead of raising
    // SIGPIPE (the test process would die).
    bool failed = false;
    // The first sends can still land in local buffers before the peer's reset is seen, so this
    // retries up to 50 times, 10 ms apart.
    for (int i = 0; i < 50 && !failed; ++i) {
        failed = !server.SendText(std::string(1000, 'x'));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(failed);
}

TEST(SocketsTcp, ConnectFailsWithoutListenerAndAfterAbort)
{
    int freePort = 0;
    {
        // The listener closes at the end of the block, leaving a port that nothing listens on.
        Listener l;
        freePort = l.port;
    }
    TTcpSocket a;
    EXPECT_FALSE(a.Connect("127.0.0.1", PortText(freePort), 3000));
    EXPECT_EQ(a.LastError(), ECONNREFUSED);

    Listener l;
    TTcpSocket b;
    // Once Abort is called, Connect and Reset are both expected to fail.
    b.Abort();
    EXPECT_FALSE(b.Connect("127.0.0.1", PortText(l.port), 3000));
    EXPECT_NE(b.LastError(), 0);
    EXPECT_FALSE(b.Reset());
}

TEST(SocketsTcp, AbortWakesBlockedReceiveAndAccept)
{
    Listener l;
    TTcpSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", PortText(l.port), 3000));
    TTcpSocket server(l.AcceptOne());

    // Starts at -1 so a thread that never stored its error is noticed.
    std::atomic<int> recvErr{-1};
    std::thread t([&] {
        char buf[16];
        server.Recv(buf, sizeof(buf), 60000);
        recvErr = server.LastError();
    });
    std::atomic<bool> acceptResult{true};
    std::thread t2([&] { acceptResult = l.sock.CanAccept(60000); });
    // The 50 ms gives both threads time to block in their 60 s waits. Abort from this thread must
    // end them with an error other than a timeout, and with false from CanAccept.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.Abort();
    l.sock.Abort();
    t.join();
    t2.join();
    EXPECT_NE(recvErr.load(), 0);
    EXPECT_NE(recvErr.load(), SockErrTimeout);
    EXPECT_FALSE(acceptResult.load());
}

TEST(SocketsTcp, SendToPeerThatReadsNothingTimesOut)
{
    Listener l;
    TTcpSocket client;
    ASSERT_TRUE(client.Connect("127.0.0.1", PortText(l.port), 3000));
    TTcpSocket server(l.AcceptOne());
    // The server never reads, so both sides' buffers fill. A 64 KiB send then runs past its 100 ms
    // limit with ETIMEDOUT, and 2000 tries bound the loop.
    const std::string chunk(65536, 'x');
    bool ok = true;
    for (int i = 0; i < 2000 && ok; ++i)
        ok = client.SendText(chunk, 100);
    EXPECT_FALSE(ok);
    EXPECT_EQ(client.LastError(), ETIMEDOUT);
}

TEST(SocketsTcp, BindErrors)
{
    Listener l;
    TTcpSocket other;
    // The listener already holds this port, so binding it again fails with EADDRINUSE.
    EXPECT_FALSE(other.Bind("127.0.0.1", PortText(l.port)));
    EXPECT_EQ(other.LastError(), EADDRINUSE);
    TTcpSocket badPort;
    EXPECT_FALSE(badPort.Bind("127.0.0.1", "no-such-service-name"));
    EXPECT_NE(badPort.LastError(), 0);
}

TEST(SocketsUdp, DatagramsBothWaysWithSender)
{
    TUdpSocket a, b;
    ASSERT_TRUE(a.Bind("127.0.0.1", "0"));
    ASSERT_TRUE(b.Bind("127.0.0.1", "0"));
    ASSERT_TRUE(a.SetPeer("127.0.0.1", PortText(b.LocalPort())));
    // b aims at a by the name "localhost", so name resolution is exercised as well as a literal
    // address.
    ASSERT_TRUE(b.SetPeer("localhost", PortText(a.LocalPort())));

    ASSERT_TRUE(a.SendText("#5F1;#6SHallo;"));
    char buf[2048];
    sockaddr_in from{};
    // The 14 bytes arrive as one datagram, and from receives the sender's address and port.
    const int n = b.Recv(buf, sizeof(buf), 5000, &from);
    ASSERT_EQ(n, 14);
    EXPECT_EQ(std::string(buf, 14), "#5F1;#6SHallo;");
    EXPECT_EQ(IPv4ToStr(from.sin_addr), "127.0.0.1");
    EXPECT_EQ(ntohs(from.sin_port), a.LocalPort());

    ASSERT_TRUE(b.SendText("#7F2;"));
    EXPECT_EQ(a.Recv(buf, sizeof(buf), 5000), 5);

    // Unlike TCP's 0, a UDP timeout answers -1.
    EXPECT_EQ(a.Recv(buf, sizeof(buf), 10), -1);
    EXPECT_EQ(a.LastError(), SockErrTimeout);
}

TEST(SocketsUdp, AbortWakesReceive)
{
    TUdpSocket a;
    ASSERT_TRUE(a.Bind("127.0.0.1", "0"));
    std::atomic<int> err{-1};
    std::thread t([&] {
        char buf[64];
        a.Recv(buf, sizeof(buf), 60000);
        err = a.LastError();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    a.Abort();
    t.join();
    EXPECT_NE(err.load(), 0);
    EXPECT_NE(err.load(), SockErrTimeout);
}

TEST(SocketsHost, LocalNamesAndAddresses)
{
    EXPECT_FALSE(LocalHostName().empty());
    const auto ips = GetLocalIPs();
    ASSERT_FALSE(ips.empty());
    for (const auto &ip : ips) {
        in_addr a{};
        EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
    }
    sockaddr_in sa{};
    EXPECT_EQ(ResolveIPv4("", "8008", true, sa), 0);
    EXPECT_EQ(IPv4ToStr(sa.sin_addr), "0.0.0.0");
    EXPECT_EQ(ntohs(sa.sin_port), 8008);
}
