// Small blocking socket layer over POSIX sockets (IPv4), used by the UDP,
// TCP server and TCP client interfaces, and the name lookups they and the
// URL interface make (that of the URL interface gives IPv6 addresses too).
//
// Error codes: 0 is success, every other value is the errno of the failing
// call. A receive that saw no data within its timeout reports
// SockErrTimeout (110); a TCP peer that closed its side reports
// SockErrClosed.
//
// Threads: a socket belongs to one thread at a time (the connection thread,
// or the transmit thread inside the connection's send lock); the connection
// thread's wait for data on the descriptor, outside that lock, is the one
// exception. Abort() may be
// called from any other thread: it shuts the socket down, which wakes a
// pending poll, receive, accept, connect or send, and makes every later
// operation fail. Close() releases the descriptor and must only run once no
// other thread can use the socket any more (after joining it).
//
// A host name (not a dotted address) is looked up on a detached thread of
// its own that touches nothing but its TNameLookup job, so a caller may give
// the wait up at any time (the program ends, the interface is disconnected).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>

constexpr int SockErrTimeout = 110; // ETIMEDOUT
constexpr int SockErrClosed = 104;  // ECONNRESET
constexpr int SockErrAborted = 125; // ECANCELED

// An address a lookup found, with its port: IPv4 (V4) or IPv6 (V6), told
// apart by Any.sa_family (AF_INET or AF_INET6).
union TNetAddress {
    sockaddr Any;
    sockaddr_in V4;
    sockaddr_in6 V6;
};

// How a host name is looked up: the addresses of host of the family given
// (AF_INET, AF_INET6 or AF_UNSPEC for both) and the port number of port
// (getaddrinfo with the flags and socket type given). 0 or an error code.
// It may take as long as the name servers do, so it runs on a lookup thread
// of its own (TNameLookup). A stand-in may be put here before the first
// lookup (tests); a lookup takes the one it finds when it starts.
using TNameLookupFn = int (*)(const std::string &host, const std::string &port, int family,
                              int aiFlags, int sockType, std::vector<TNetAddress> &out);
extern std::atomic<TNameLookupFn> NameLookup;
// The system's lookup (getaddrinfo), NameLookup's value at start.
int SystemNameLookup(const std::string &host, const std::string &port, int family, int aiFlags,
                     int sockType, std::vector<TNetAddress> &out);

// One name lookup on a detached thread of its own (4 MiB stack, as the
// connection threads). The thread and whoever waits for it share the job: a
// waiter that gives up only drops its share, and the thread frees the job
// when the lookup is over (a lookup cannot be cut short). All members may be
// used from any thread.
class TNameLookup
{
public:
    // Starts the lookup; null when no thread could be made.
    [[nodiscard]] static std::shared_ptr<TNameLookup> Start(std::string host, std::string port,
                                                            int family, int aiFlags, int sockType);
    // Waits up to ms for the end of the lookup; true once it is over.
    [[nodiscard]] bool WaitFor(int ms);
    // Once WaitFor answered true: the lookup's error code and addresses.
    [[nodiscard]] int Error();
    [[nodiscard]] std::vector<TNetAddress> Addresses();

private:
    static void *Run(void *start);

    std::mutex FLock; // guards the three fields below
    std::condition_variable FDone;
    bool FFinished = false;
    int FError = 0;
    std::vector<TNetAddress> FAddresses;
};

// Resolves a host name or dotted address and a port name or number to an
// IPv4 address. An empty host with passive set means "any local address".
// A dotted address is taken as it stands; a name is looked up on a thread of
// its own (TNameLookup) while the caller waits: on the GUI thread in slices
// with an event pass after each (HubWaitSlice in core/uHubHooks.h), given up
// once the program is ending; on any thread as soon as giveUp (when given,
// asked after every slice) answers true. A lookup given up answers
// SockErrAborted. Returns 0 or an error code.
[[nodiscard]] int ResolveIPv4(std::string_view host, std::string_view port, bool passive,
                              sockaddr_in &out, const std::function<bool()> &giveUp = {});

// Resolves a host name or a literal address (IPv4 or IPv6, without
// brackets) and a port to every address of the host, IPv6 and IPv4, for
// stream sockets, in the order the lookup gave them, without repeats. It
// waits as ResolveIPv4 does. Returns 0 or an error code.
[[nodiscard]] int ResolveAllAddresses(std::string_view host, std::string_view port,
                                      std::vector<TNetAddress> &out,
                                      const std::function<bool()> &giveUp = {});

// Dotted text of an IPv4 address, e.g. "127.0.0.1".
std::string IPv4ToStr(const in_addr &a);
// Text of an address without its port: dotted for IPv4, e.g. "::1" for
// IPv6.
std::string AddressToStr(const TNetAddress &a);

// Name of the local host ("127.0.0.1" when it has none).
std::string LocalHostName();

// The lookup of the local host name's IPv4 addresses (LocalIPsOf gives the
// list once it is over); null when no thread could be made.
[[nodiscard]] std::shared_ptr<TNameLookup> StartLocalIPs();
// The addresses of a lookup that is over (none for null), as dotted texts
// without repeats; the single address "0.0.0.0" when there are none.
std::vector<std::string> LocalIPsOf(const std::shared_ptr<TNameLookup> &lookup);
// The same, waited for (off the GUI thread only: it blocks).
std::vector<std::string> GetLocalIPs();

class TSocketBase
{
public:
    TSocketBase() = default;
    virtual ~TSocketBase();
    TSocketBase(const TSocketBase &) = delete;
    TSocketBase &operator=(const TSocketBase &) = delete;

    int Handle() const { return FHandle.load(std::memory_order_acquire); }
    bool IsOpen() const { return Handle() >= 0; }
    int LastError() const { return FLastError.load(std::memory_order_relaxed); }
    bool Aborted() const { return FAborted.load(std::memory_order_acquire); }

    // Socket options applied when the descriptor is created (and again
    // after Reset()): SO_REUSEADDR, and SO_LINGER on with the given time.
    void SetReuseAddress(bool on) { FReuseAddress = on; }
    void SetLingerZero(bool on) { FLingerZero = on; }

    // Creates the descriptor (when there is none) and binds it. A name is
    // looked up as in Connect.
    bool Bind(std::string_view ip, std::string_view port);
    // Asks for a receive buffer of the given size on the open descriptor
    // (beyond the system's limit where the process may); answers the size
    // the system granted, 0 without a descriptor.
    int SetReceiveBuffer(int bytes);

    // Any thread: shuts the socket down and marks it aborted.
    void Abort();
    // Owner only: closes the descriptor; the aborted mark stays.
    void Close();
    // Owner only: closes the descriptor so that the next Bind/Connect
    // starts on a fresh one. Fails (and closes nothing) once aborted.
    bool Reset();

    std::string LocalAddress() const;
    int LocalPort() const;

protected:
    explicit TSocketBase(int type) : FType(type) {}
    bool EnsureCreated();
    void Adopt(int fd);
    bool Fail(int err);
    bool Succeed()
    {
        FLastError.store(0, std::memory_order_relaxed);
        return true;
    }
    // Waits for the events on the descriptor; 1 ready, 0 timed out, -1 error
    // (LastError set). revents receives what poll reported.
    int WaitFor(short events, int timeoutMs, short &revents);

    int FType = 0;
    std::atomic<int> FHandle{-1};
    std::atomic<int> FLastError{0};
    std::atomic<bool> FAborted{false};
    std::mutex FHandleMutex; // guards creating/closing against Abort()
    bool FReuseAddress = false;
    bool FLingerZero = false;
};

class TTcpSocket : public TSocketBase
{
public:
    TTcpSocket();
    // Takes over a connection returned by Accept().
    explicit TTcpSocket(int acceptedFd);

    // Connects to the peer; the attempt is bounded by timeoutMs (a name
    // lookup before it is not: ResolveIPv4). On the GUI thread it waits in
    // slices with an event pass after each (HubWaitSlice in
    // core/uHubHooks.h) and gives up (SockErrAborted) once the program is
    // ending; on any thread, a lookup also ends once the socket is aborted.
    bool Connect(std::string_view ip, std::string_view port, int timeoutMs);
    bool Listen(int backlog = 64);
    // Listener: true when a connection is pending within the timeout.
    bool CanAccept(int timeoutMs);
    // Listener: the descriptor of the accepted connection, or -1.
    int Accept();

    // Writes all of the text. Each wait for buffer space is bounded by
    // timeoutMs; a peer that takes nothing for that long fails the send.
    bool SendText(std::string_view text, int timeoutMs = 3000);
    // Writes what the connection takes now, at most len bytes, without
    // waiting: the count, or -1 with errno set (EAGAIN: no room now).
    ssize_t SendSome(const char *p, std::size_t len);
    // Receives what has arrived (at most size bytes), waiting up to
    // timeoutMs. Returns the byte count, or 0 with LastError set
    // (SockErrTimeout, SockErrClosed, ...).
    int Recv(char *buf, int size, int timeoutMs);

    std::string RemoteAddress() const;
    int RemotePort() const;
};

// The datagrams one receive call took: each up to the largest a UDP packet
// can be.
class TUdpBatch
{
public:
    static constexpr int Size = 32;
    static constexpr int DatagramMax = 65536;

    TUdpBatch();
    TUdpBatch(const TUdpBatch &) = delete;
    TUdpBatch &operator=(const TUdpBatch &) = delete;

    int Count = 0;
    std::string_view Datagram(int i) const
    {
        return {FBuf.get() + static_cast<std::size_t>(i) * DatagramMax, FMsgs[i].msg_len};
    }
    const sockaddr_in &From(int i) const { return FFrom[i]; }

private:
    friend class TUdpSocket;
    // Not zeroed: only what a datagram fills is ever touched.
    std::unique_ptr<char[]> FBuf;
    mmsghdr FMsgs[Size];
    iovec FIov[Size];
    sockaddr_in FFrom[Size];
};

class TUdpSocket : public TSocketBase
{
public:
    TUdpSocket();

    // Resolves (as Connect of a TCP socket does) and stores the peer;
    // datagrams are sent there.
    bool SetPeer(std::string_view ip, std::string_view port);
    const sockaddr_in &Peer() const { return FPeer; }
    // Sends the text as one datagram to the peer.
    bool SendText(std::string_view text);
    // Receives one datagram within timeoutMs. Returns the byte count (a
    // datagram may be empty: then 0 with LastError 0), or -1 with LastError
    // set. from, when given, receives the sender.
    int Recv(char *buf, int size, int timeoutMs, sockaddr_in *from = nullptr);
    // Takes the datagrams waiting now, up to a batch, without waiting.
    // Answers 0 with batch.Count > 0, or the error with Count 0
    // (SockErrTimeout when none waits); also in LastError.
    int RecvBatch(TUdpBatch &batch);

private:
    sockaddr_in FPeer{};
    bool FHasPeer = false;
};
