#pragma once
// Peers of the tests on 127.0.0.1 only: addresses, free ports, a UDP socket
// and a TCP server that collect what arrives, and the project sections of
// interfaces that talk to them. Every socket is non-blocking; the waits use
// poll with a limit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

inline sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The local port a socket is bound to (0 when it has none).
inline int BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// A fresh socket of `type` (SOCK_DGRAM, SOCK_STREAM) bound to 127.0.0.1 with
// a port the system picks; -1 when that fails.
inline int BindLoopback(int type)
{
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a = Loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A port of `type` on 127.0.0.1 that was free a moment ago (0 when none).
inline int FreeLoopbackPort(int type)
{
    const int fd = BindLoopback(type);
    if (fd < 0)
        return 0;
    const int port = BoundPort(fd);
    ::close(fd);
    return port;
}

// Waits up to ms milliseconds until fd is readable.
inline bool Readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// A UDP socket on 127.0.0.1 with a free port.
class UdpPeer
{
public:
    UdpPeer() : FFd(BindLoopback(SOCK_DGRAM)), FPort(FFd >= 0 ? BoundPort(FFd) : 0) {}
    ~UdpPeer()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    int Port() const { return FPort; }
    // One datagram to 127.0.0.1:port.
    bool SendTo(int port, const std::string &datagram) const
    {
        sockaddr_in a = Loopback(port);
        return ::sendto(FFd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&a),
                        sizeof a) == static_cast<ssize_t>(datagram.size());
    }
    // The next datagram within ms milliseconds; false when none came.
    bool Receive(std::string &out, int ms) const
    {
        if (!Readable(FFd, ms))
            return false;
        char buf[2048];
        const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
        if (n < 0)
            return false;
        out.assign(buf, static_cast<std::size_t>(n));
        return true;
    }
    // Every datagram that arrives until ms milliseconds pass without one.
    std::vector<std::string> ReceiveUntilQuiet(int ms) const
    {
        std::vector<std::string> got;
        std::string d;
        while (Receive(d, ms))
            got.push_back(d);
        return got;
    }
    // Appends every datagram that arrived so far to Got (does not wait).
    void Drain()
    {
        std::string d;
        while (Receive(d, 0))
            Got.push_back(d);
    }
    std::vector<std::string> Got;

private:
    int FFd = -1;
    int FPort = 0;
};

// A TCP server on 127.0.0.1 with a free port that accepts clients and
// collects what each of them sends.
class TcpPeer
{
public:
    TcpPeer() : FListen(BindLoopback(SOCK_STREAM))
    {
        if (FListen >= 0 && ::listen(FListen, 8) == 0)
            FPort = BoundPort(FListen);
    }
    ~TcpPeer()
    {
        for (int fd : FClients)
            ::close(fd);
        if (FListen >= 0)
            ::close(FListen);
    }
    TcpPeer(const TcpPeer &) = delete;
    TcpPeer &operator=(const TcpPeer &) = delete;

    int Port() const { return FPort; }
    // Accepts waiting clients and reads what arrived (does not wait).
    void Poll()
    {
        for (;;) {
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                break;
            FClients.push_back(fd);
            FGot.emplace_back();
        }
        char buf[4096];
        for (std::size_t i = 0; i < FClients.size(); ++i) {
            for (;;) {
                const ssize_t n = ::recv(FClients[i], buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                FGot[i].append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    // Waits up to ms milliseconds for a client to connect, then Poll.
    bool AcceptWithin(int ms)
    {
        const int before = Clients();
        if (Readable(FListen, ms))
            Poll();
        return Clients() > before;
    }
    int Clients() const { return static_cast<int>(FClients.size()); }
    // Writes `data` to a connected client; false when it did not all go.
    bool Send(const std::string &data, int client = 0) const
    {
        if (client < 0 || client >= Clients())
            return false;
        return ::send(FClients[static_cast<std::size_t>(client)], data.data(), data.size(),
                      MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    std::string Got(int client = 0) const
    {
        if (client < 0 || client >= Clients())
            return {};
        return FGot[static_cast<std::size_t>(client)];
    }

private:
    int FListen = -1;
    int FPort = 0;
    std::vector<int> FClients;
    std::vector<std::string> FGot;
};

// A TCP server on 127.0.0.1 that never answers a connect: its accept queue
// (backlog 0 holds one connection) is filled by a connection of its own,
// which is never accepted, so the kernel drops the SYN of every further
// connect and the client waits (for its own limit, as for a server that is
// down behind a firewall).
class SilentTcpServer
{
public:
    SilentTcpServer() : FListen(BindLoopback(SOCK_STREAM))
    {
        if (FListen < 0 || ::listen(FListen, 0) != 0)
            return;
        FFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = Loopback(BoundPort(FListen));
        if (FFiller >= 0 &&
            ::connect(FFiller, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0)
            FPort = BoundPort(FListen);
    }
    ~SilentTcpServer()
    {
        if (FFiller >= 0)
            ::close(FFiller);
        if (FListen >= 0)
            ::close(FListen);
    }
    SilentTcpServer(const SilentTcpServer &) = delete;
    SilentTcpServer &operator=(const SilentTcpServer &) = delete;

    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FFiller = -1;
    int FPort = 0;
};

// A TCP server on 127.0.0.1 that takes connections (the kernel completes
// them into its backlog) and never reads or answers: a request to it waits
// for an answer that never comes.
class MuteTcpServer
{
public:
    MuteTcpServer() : FListen(BindLoopback(SOCK_STREAM))
    {
        if (FListen >= 0 && ::listen(FListen, 64) == 0)
            FPort = BoundPort(FListen);
    }
    ~MuteTcpServer()
    {
        if (FListen >= 0)
            ::close(FListen);
    }
    MuteTcpServer(const MuteTcpServer &) = delete;
    MuteTcpServer &operator=(const MuteTcpServer &) = delete;

    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
};

// A project's UDP interface on 127.0.0.1:localPort that sends to a peer on
// 127.0.0.1:peerPort.
inline std::string UdpInterfaceSection(int localPort, int peerPort)
{
    return "DWUDPPORT\n"
           "ip \"127.0.0.1\"\n"
           "port \"" +
           std::to_string(localPort) +
           "\"\n"
           "clientIp \"127.0.0.1\"\n"
           "clientPort \"" +
           std::to_string(peerPort) + "\"\n";
}

// A project's enabled TCP client interface to a server on
// 127.0.0.1:serverPort, without reconnecting.
inline std::string TcpClientSection(int serverPort)
{
    return "DWTCPCONNECTION\n"
           "disabled false\n"
           "ip \"127.0.0.1\"\n"
           "port \"0\"\n"
           "clientIp \"127.0.0.1\"\n"
           "clientPort \"" +
           std::to_string(serverPort) +
           "\"\n"
           "autoReconnect false\n";
}
