/*
 * Runs one accept thread that polls the listening socket and starts one thread per connection;
 * each connection thread reads a request's head and body, records the request under FM, calls a
 * copy of the handler outside the lock, waits out the delay and writes one answer. FM guards the
 * handler, the request log and the lists of client sockets and threads. Stop, which the destructor
 * also calls, ends the accept thread first, then shuts every client socket down and joins the
 * client threads, and closes the listening socket last.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (or ::1) for the URL interface's tests and
// benchmark: it keeps connections open, records every request and answers
// each one through a handler that may also delay the answer. Every wait is
// bounded and ends at once when the server stops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer
{
public:
    // Path is the request target as it stands between the first two spaces; Authorization is that
    // header's value without leading spaces, empty when the header is absent.
    struct Request {
        std::string Method, Path, Authorization, Body;
    };
    struct Response {
        int Status = 200;
        std::string Body;
        int DelayMs = 0;    // before the answer
        bool Close = false; // the connection ends with the answer
    };
    using Handler = std::function<Response(const Request &)>;

    // On 127.0.0.1, or on ::1 when ipv6 is set; at the port given, or at a
    // free one (Port() is 0 when the server could not be started).
    explicit TestHttpServer(Handler handler = {}, bool ipv6 = false, int port = 0)
        : FHandler(std::move(handler)), FIPv6(ipv6)
    {
        FListen = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Both addresses are filled, but only the one chosen by ipv6 is bound; getsockname writes
        // the port the system picked back into it, so a port of 0 yields the free port read below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        sockaddr_in6 a6{};
        a6.sin6_family = AF_INET6;
        a6.sin6_addr = in6addr_loopback;
        a6.sin6_port = a.sin_port;
        auto *at = ipv6 ? reinterpret_cast<sockaddr *>(&a6) : reinterpret_cast<sockaddr *>(&a);
        socklen_t len = ipv6 ? sizeof a6 : sizeof a;
        // On any failure, including a failed socket call, FPort stays 0 and no accept thread is
        // started.
        if (::bind(FListen, at, len) != 0 || ::listen(FListen, 16) != 0 ||
            ::getsockname(FListen, at, &len) != 0)
            return;
        FPort = ntohs(ipv6 ? a6.sin6_port : a.sin_port);
        FAccept = std::thread([this] { AcceptLoop(); });
    }
    ~TestHttpServer() { Stop(); }
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    int Port() const { return FPort; }
    std::string Url(const std::string &path = "/dw") const
    {
        return std::string(FIPv6 ? "http://[::1]:" : "http://127.0.0.1:") + std::to_string(FPort) +
               path;
    }

    void SetHandler(Handler h)
    {
        std::lock_guard<std::mutex> g(FM);
        FHandler = std::move(h);
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> g(FM);
        return FRequests;
    }
    std::size_t RequestCount()
    {
        std::lock_guard<std::mutex> g(FM);
        return FRequests.size();
    }
    int Connections() const { return FConnections.load(); }

    void Stop()
    {
        // The exchange makes a second call, such as the destructor's after an explicit Stop,
        // return at once.
        if (FStop.exchange(true))
            return;
        if (FListen >= 0)
            ::shutdown(FListen, SHUT_RDWR);
        // The accept thread is joined before the client lists are taken, so no client thread can
        // be added after the swap.
        if (FAccept.joinable())
            FAccept.join();
        std::vector<std::thread> clients;
        {
            std::lock_guard<std::mutex> g(FM);
            // Shutting the sockets down ends every pending read, so each Serve leaves its loop;
            // the threads are joined outside FM because each Serve locks FM on its way out.
            for (int fd : FClientFds)
                ::shutdown(fd, SHUT_RDWR);
            clients.swap(FClients);
        }
        for (std::thread &t : clients)
            t.join();
        if (FListen >= 0)
            ::close(FListen);
    }

private:
    void AcceptLoop()
    {
        while (!FStop) {
            pollfd p{FListen, POLLIN, 0};
            // The 50 ms timeout bounds how long the loop takes to notice FStop.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ++FConnections;
            // A new Serve thread that ends quickly blocks on FM until its fd is in the list, so
            // its erase finds it.
            std::lock_guard<std::mutex> g(FM);
            FClientFds.push_back(fd);
            FClients.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Reads until the buffer holds n bytes; false when the link ended.
    bool ReadUntil(int fd, std::string &buf, const std::function<bool()> &enough)
    {
        char chunk[4096];
        // Checks before reading, so bytes of a pipelined request already in buf count; false on
        // Stop, on a closed peer or on a recv error.
        while (!enough()) {
            if (FStop)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buf.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }

    static std::string Header(const std::string &head, const std::string &name)
    {
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // The copy is lowercased, so the search ignores case and name must be lowercase; the
        // leading CRLF keeps the request line from matching.
        const std::size_t at = lower.find("\r\n" + name + ":");
        if (at == std::string::npos)
            return {};
        // Skips the CRLF and the colon, then spaces: "\r\nContent-Length:  12\r\n" yields "12".
        std::size_t b = at + name.size() + 3;
        while (b < head.size() && head[b] == ' ')
            ++b;
        return head.substr(b, head.find("\r\n", b) - b);
    }

    void Serve(int fd)
    {
        std::string buf;
        while (!FStop) {
            if (!ReadUntil(fd, buf, [&] { return buf.find("\r\n\r\n") != std::string::npos; }))
                break;
            const std::size_t headEnd = buf.find("\r\n\r\n") + 4;
            const std::string head = buf.substr(0, headEnd);
            // A missing or non-numeric header gives 0 from atol, so the body is empty.
            const std::size_t bodyLen =
                static_cast<std::size_t>(std::atol(Header(head, "content-length").c_str()));
            if (!ReadUntil(fd, buf, [&] { return buf.size() >= headEnd + bodyLen; }))
                break;
            Request req;
            const std::size_t sp1 = head.find(' ');
            req.Method = head.substr(0, sp1);
            req.Path = head.substr(sp1 + 1, head.find(' ', sp1 + 1) - sp1 - 1);
            req.Authorization = Header(head, "authorization");
            req.Body = buf.substr(headEnd, bodyLen);
            // Erasing only this request leaves the bytes of a following pipelined request for the
            // next round.
            buf.erase(0, headEnd + bodyLen);
            Handler h;
            {
                std::lock_guard<std::mutex> g(FM);
                FRequests.push_back(req);
                // The handler is copied so it runs without FM, while SetHandler may replace it
                // meanwhile.
                h = FHandler;
            }
            const Response resp = h ? h(req) : Response{};
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(resp.DelayMs);
            // Sleeps in 5 ms steps, so Stop cuts a long delay short.
            while (!FStop && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::string out =
                "HTTP/1.1 " + std::to_string(resp.Status) + " X\r\nContent-Type: text/plain\r\n" +
                (resp.Close ? "Connection: close\r\n" : "") +
                "Content-Length: " + std::to_string(resp.Body.size()) + "\r\n\r\n" + resp.Body;
            // A partial send or a Close answer ends the connection.
            if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(out.size()) ||
                resp.Close)
                break;
        }
        std::lock_guard<std::mutex> g(FM);
        // Removed under FM before the close, so Stop never shuts down a number already closed and
        // possibly reused.
        FClientFds.erase(std::find(FClientFds.begin(), FClientFds.end(), fd));
        ::close(fd);
    }

    Handler FHandler;
    bool FIPv6 = false;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    // Counts every accepted connection; it never goes down when one ends.
    std::atomic<int> FConnections{0};
    std::thread FAccept;
    std::mutex FM;
    std::vector<int> FClientFds;
    std::vector<std::thread> FClients;
    std::vector<Request> FRequests;
};
