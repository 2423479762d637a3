/*
 * Provides IPv4 TCP and UDP sockets and the name resolution behind them. A name that is not a
 * literal address is looked up on a detached thread (TNameLookup). Meanwhile the caller waits in
 * slices with the hub's event passes and can give up through a callback. TSocketBase owns the
 * descriptor behind FHandleMutex, creates it lazily in EnsureCreated, and can be aborted from
 * another thread. TTcpSocket and TUdpSocket add connecting, listening, accepting, sending and
 * receiving; each call waits with poll and records its outcome for LastError.
 */
#include "interfaces/uSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/uHubHooks.h"
#include "interfaces/uWriteAll.h"

namespace
{

// Maps getaddrinfo's own codes to errno values: EAI_SYSTEM gives the errno it left behind (EINVAL
// if none), and every code not listed gives EADDRNOTAVAIL.
int ResolveError(int gaiErr)
{
    switch (gaiErr) {
    case EAI_SYSTEM:
        return errno != 0 ? errno : EINVAL;
    case EAI_MEMORY:
        return ENOMEM;
    case EAI_AGAIN:
        return EAGAIN;
    default:
        return EADDRNOTAVAIL;
    }
}

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline, never negative: 40 ms ahead gives 40, a deadline already past
// gives 0.
int RemainingMs(Clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The local (getsockname) or the remote (getpeername) address of fd; false
// when there is none.
bool EndpointOf(int fd, bool remote, sockaddr_in &sa)
{
    // sa is zeroed before any check, so a false result also leaves an all-zero address.
    sa = sockaddr_in{};
    socklen_t len = sizeof(sa);
    if (fd < 0)
        return false;
    auto *a = reinterpret_cast<sockaddr *>(&sa);
    return (remote ? ::getpeername(fd, a, &len) : ::getsockname(fd, a, &len)) == 0;
}

// Every text sent on a connection is a whole command: it goes out at once
// instead of waiting for the peer's acknowledgement of the one before.
void SendWithoutDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// getaddrinfo's IPv4 and IPv6 answers of the family asked for, without
// repeats; its own code (0, EAI_NONAME, ...).
int GetAddrInfo(const std::string &host, const std::string &port, int family, int aiFlags,
                int sockType, std::vector<TNetAddress> &out)
{
    // Returns the raw getaddrinfo code rather than an errno; callers map it through ResolveError.
    out.clear();
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = sockType;
    hints.ai_flags = aiFlags;
    addrinfo *res = nullptr;
    // An empty host or port is passed as null. With AI_PASSIVE a null host gives the wildcard
    // address; without it, the loopback address.
    const int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(),
                               port.empty() ? nullptr : port.c_str(), &hints, &res);
    if (rc != 0)
        return rc;
    for (addrinfo *ai = res; ai != nullptr; ai = ai->ai_next) {
        TNetAddress a;
        std::memset(&a, 0, sizeof(a)); // compared whole below
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in))
            std::memcpy(&a.V4, ai->ai_addr, sizeof(a.V4));
        else if (ai->ai_family == AF_INET6 && ai->ai_addrlen >= sizeof(sockaddr_in6))
            std::memcpy(&a.V6, ai->ai_addr, sizeof(a.V6));
        else
            continue;
        // One answer for each kind of socket when none is asked for.
        if (std::none_of(out.begin(), out.end(),
                         [&](const TNetAddress &b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }))
            out.push_back(a);
    }
    // The answers were copied into out, so the list can be freed here; it is reached only when
    // getaddrinfo succeeded.
    freeaddrinfo(res);
    return 0;
}

} // namespace

// An atomic function pointer, so a lookup can be swapped, for instance in tests, while other
// threads read it in TNameLookup::Start.
std::atomic<TNameLookupFn> NameLookup{&SystemNameLookup};

// Unlike GetAddrInfo, answers in errno terms, and treats an empty answer list as EADDRNOTAVAIL.
int SystemNameLookup(const std::string &host, const std::string &port, int family, int aiFlags,
                     int sockType, std::vector<TNetAddress> &out)
{
    const int rc = GetAddrInfo(host, port, family, aiFlags, sockType, out);
    if (rc != 0)
        return ResolveError(rc);
    return out.empty() ? EADDRNOTAVAIL : 0;
}

namespace
{

// What a lookup thread gets; it frees it when done.
struct TLookupStart {
    // Shared with the caller, so the results have somewhere to go even after the caller has given
    // up and dropped its own reference.
    std::shared_ptr<TNameLookup> Job;
    std::string Host;
    std::string Port;
    int Family;
    int Flags;
    int SockType;
    // Taken from NameLookup when the job starts, so a later swap does not affect a lookup already
    // running.
    TNameLookupFn Lookup;
};

// The stack of a lookup thread, as that of the connection threads.
constexpr std::size_t LookupStackSize = 4u * 1024u * 1024u;

} // namespace

void *TNameLookup::Run(void *start)
{
    // Takes ownership of the start block handed over by Start and frees it when the thread ends.
    const std::unique_ptr<TLookupStart> s(static_cast<TLookupStart *>(start));
    std::vector<TNetAddress> addrs;
    const int err = s->Lookup(s->Host, s->Port, s->Family, s->Flags, s->SockType, addrs);
    TNameLookup &job = *s->Job;
    // Results are published under the lock, and FFinished is set last before waking WaitFor.
    std::lock_guard<std::mutex> g(job.FLock);
    job.FError = err;
    job.FAddresses = std::move(addrs);
    job.FFinished = true;
    job.FDone.notify_all();
    return nullptr;
}

std::shared_ptr<TNameLookup> TNameLookup::Start(std::string host, std::string port, int family,
                                                int aiFlags, int sockType)
{
    std::unique_ptr<TLookupStart> start;
    try {
        // Allocation failure is reported as a null job, the same way as a failure to create the
        // thread.
        start.reset(new TLookupStart{std::make_shared<TNameLookup>(), std::move(host),
                                     std::move(port), family, aiFlags, sockType,
                                     NameLookup.load()});
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    // The thread is detached, so nobody joins it. It ends on its own once the lookup returns, even
    // if every waiter has given up.
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0)
        return nullptr;
    (void)::pthread_attr_setstacksize(&attr, LookupStackSize);
    (void)::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    std::shared_ptr<TNameLookup> job = start->Job;
    pthread_t thread;
    const int rc = ::pthread_create(&thread, &attr, &TNameLookup::Run, start.get());
    ::pthread_attr_destroy(&attr);
    // If pthread_create fails, start still owns the block and frees it on return.
    if (rc != 0)
        return nullptr;    // no thread for it
    (void)start.release(); // the thread's now
    return job;
}

bool TNameLookup::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lk(FLock);
    // A negative wait is treated as 0. Returns true once the lookup has finished, even if that was
    // before the call; the predicate guards against spurious wakeups.
    return FDone.wait_for(lk, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                          [this] { return FFinished; });
}

int TNameLookup::Error()
{
    std::lock_guard<std::mutex> g(FLock);
    return FError;
}

// Returns a copy under the lock, so the caller's list cannot change while the thread writes.
std::vector<TNetAddress> TNameLookup::Addresses()
{
    std::lock_guard<std::mutex> g(FLock);
    return FAddresses;
}

namespace
{

// The addresses of the family given for host and port: a literal address
// (or none) at once, a name looked up on a thread of its own while the
// caller waits, as ResolveIPv4 describes.
int Resolve(const std::string &host, const std::string &port, int family, int aiFlags, int sockType,
            std::vector<TNetAddress> &out, const std::function<bool()> &giveUp)
{
    // A literal address (or none) needs no name server: taken at once.
    const int numeric = GetAddrInfo(host, port, family, aiFlags | AI_NUMERICHOST, sockType, out);
    // Any other numeric failure, such as a bad port text, is final and is not retried as a name.
    int err = numeric == 0 ? 0 : ResolveError(numeric);
    // Only a host that is not a literal address goes to a lookup thread; an empty host never does.
    if (numeric == EAI_NONAME && !host.empty()) {
        const std::shared_ptr<TNameLookup> job =
            TNameLookup::Start(host, port, family, aiFlags, sockType);
        if (!job)
            return EAGAIN;
        // On the GUI thread in slices, each followed by an event pass.
        while (!job->WaitFor(HubWaitSlice(HubWaitSliceMs))) {
            // Giving up leaves the detached thread running; the job it shares with this function
            // keeps its results alive until it ends.
            if (!HubWaitGoesOn() || (giveUp && giveUp()))
                return SockErrAborted;
        }
        err = job->Error();
        out = job->Addresses();
    }
    // A successful lookup with no answers still counts as a failure for the caller.
    if (err == 0 && out.empty())
        err = EADDRNOTAVAIL;
    return err;
}

} // namespace

int ResolveIPv4(std::string_view host, std::string_view port, bool passive, sockaddr_in &out,
                const std::function<bool()> &giveUp)
{
    std::memset(&out, 0, sizeof(out));
    std::vector<TNetAddress> addrs;
    // An empty port becomes "0", for example so a bind picks any free port.
    const int err = Resolve(std::string(host), std::string(port.empty() ? "0" : port), AF_INET,
                            passive ? AI_PASSIVE : 0, 0, addrs, giveUp);
    if (err != 0)
        return err;
    // The first answer is taken; with AF_INET asked for, this check only guards against a lookup
    // that returns other families.
    if (addrs.front().Any.sa_family != AF_INET)
        return EADDRNOTAVAIL;
    out = addrs.front().V4;
    return 0;
}

// Takes both IPv4 and IPv6 answers; SOCK_STREAM keeps getaddrinfo from repeating each address once
// per socket type.
int ResolveAllAddresses(std::string_view host, std::string_view port, std::vector<TNetAddress> &out,
                        const std::function<bool()> &giveUp)
{
    return Resolve(std::string(host), std::string(port.empty() ? "0" : port), AF_UNSPEC, 0,
                   SOCK_STREAM, out, giveUp);
}

std::string IPv4ToStr(const in_addr &a)
{
    char buf[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &a, buf, sizeof(buf)) == nullptr)
        return "0.0.0.0";
    return buf;
}

// An address of any other family, or one that cannot be formatted, gives "::".
std::string AddressToStr(const TNetAddress &a)
{
    if (a.Any.sa_family == AF_INET)
        return IPv4ToStr(a.V4.sin_addr);
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.Any.sa_family != AF_INET6 ||
        inet_ntop(AF_INET6, &a.V6.sin6_addr, buf, sizeof(buf)) == nullptr)
        return "::";
    return buf;
}

std::string LocalHostName()
{
    char buf[256] = {};
    // Passing one byte less than the buffer and zero-filling it ensures termination. A failing
    // call or an empty name falls back to 127.0.0.1.
    if (gethostname(buf, sizeof(buf) - 1) != 0 || buf[0] == '\0')
        return "127.0.0.1";
    return buf;
}

std::shared_ptr<TNameLookup> StartLocalIPs()
{
    // SOCK_DGRAM asks for one answer per address instead of one per socket type.
    return TNameLookup::Start(LocalHostName(), std::string(), AF_INET, 0, SOCK_DGRAM);
}

// Duplicate addresses are dropped, and a failed or missing lookup, or one with no answers, yields
// the single entry 0.0.0.0.
std::vector<std::string> LocalIPsOf(const std::shared_ptr<TNameLookup> &lookup)
{
    std::vector<std::string> list;
    if (lookup && lookup->Error() == 0) {
        for (const TNetAddress &a : lookup->Addresses()) {
            std::string s = AddressToStr(a);
            if (std::find(list.begin(), list.end(), s) == list.end())
                list.push_back(std::move(s));
        }
    }
    if (list.empty())
        list.emplace_back("0.0.0.0");
    return list;
}

std::vector<std::string> GetLocalIPs()
{
    const std::shared_ptr<TNameLookup> job = StartLocalIPs();
    while (job && !job->WaitFor(1000)) {
    }
    return LocalIPsOf(job);
}

// ---------------------------------------------------------------------------
// TSocketBase

TSocketBase::~TSocketBase()
{
    Close();
}

// 0 becomes EIO so a failure never reads as success; always returns false.
bool TSocketBase::Fail(int err)
{
    FLastError.store(err != 0 ? err : EIO, std::memory_order_relaxed);
    return false;
}

// Creates the descriptor only once, under the mutex that Abort and Close also take, so a socket is
// never created after an abort.
bool TSocketBase::EnsureCreated()
{
    std::lock_guard<std::mutex> g(FHandleMutex);
    if (FAborted.load(std::memory_order_acquire))
        return Fail(SockErrAborted);
    if (FHandle.load(std::memory_order_relaxed) >= 0)
        return true;
    // Always IPv4; FType selects stream or datagram.
    const int fd = ::socket(AF_INET, FType | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(errno);
    if (FReuseAddress) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    // A zero linger timeout makes close reset the connection at once instead of finishing it
    // gracefully.
    if (FLingerZero) {
        linger l{};
        l.l_onoff = 1;
        l.l_linger = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    // Stored with release, so threads that read the handle after this see the options set above.
    FHandle.store(fd, std::memory_order_release);
    return true;
}

// Takes over a descriptor made elsewhere, such as one returned by Accept; nothing checks the abort
// flag here.
void TSocketBase::Adopt(int fd)
{
    std::lock_guard<std::mutex> g(FHandleMutex);
    FHandle.store(fd, std::memory_order_release);
}

// Creates the socket first, then resolves the address as passive, so an empty ip binds to every
// local address.
bool TSocketBase::Bind(std::string_view ip, std::string_view port)
{
    if (!EnsureCreated())
        return false;
    sockaddr_in sa;
    // Resolving gives up when another thread aborts this socket.
    const int err = ResolveIPv4(ip, port, true, sa, [this] { return Aborted(); });
    if (err != 0)
        return Fail(err);
    if (::bind(Handle(), reinterpret_cast<const sockaddr *>(&sa), sizeof(sa)) != 0)
        return Fail(errno);
    return Succeed();
}

// Returns the size read back after the request, or 0 when there is no socket or the read fails.
// SO_RCVBUFFORCE can exceed the system limit but needs privilege; otherwise SO_RCVBUF is tried.
int TSocketBase::SetReceiveBuffer(int bytes)
{
    const int fd = Handle();
    if (fd < 0)
        return 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    int granted = 0;
    socklen_t len = sizeof(granted);
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len) != 0)
        return 0;
    return granted;
}

// shutdown wakes a thread blocked in poll or recv on this socket. The descriptor stays open until
// Close, so its number is not reused while that thread still holds it.
void TSocketBase::Abort()
{
    std::lock_guard<std::mutex> g(FHandleMutex);
    FAborted.store(true, std::memory_order_release);
    const int fd = FHandle.load(std::memory_order_relaxed);
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void TSocketBase::Close()
{
    std::lock_guard<std::mutex> g(FHandleMutex);
    // The exchange makes a second Close, or one racing another thread, find -1 and skip the close.
    // The abort flag stays set.
    const int fd = FHandle.exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0)
        ::close(fd);
}

// Unlike Close, refuses after an abort, so an aborted socket cannot be recreated. Otherwise the
// next EnsureCreated makes a fresh descriptor.
bool TSocketBase::Reset()
{
    std::lock_guard<std::mutex> g(FHandleMutex);
    if (FAborted.load(std::memory_order_acquire))
        return Fail(SockErrAborted);
    const int fd = FHandle.exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0)
        ::close(fd);
    return Succeed();
}

// Returns -1 on error with LastError set, 0 on timeout or an interrupted poll, and 1 with revents
// filled when the socket is ready.
int TSocketBase::WaitFor(short events, int timeoutMs, short &revents)
{
    revents = 0;
    const int fd = Handle();
    if (fd < 0) {
        Fail(EBADF);
        return -1;
    }
    pollfd p{fd, events, 0};
    // A negative timeout is treated as 0: a single check without waiting.
    const int rc = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (rc < 0) {
        if (errno == EINTR)
            return 0;
        Fail(errno);
        return -1;
    }
    if (rc == 0)
        return 0;
    // The descriptor was closed underneath; reported as EBADF rather than as readiness.
    if (p.revents & POLLNVAL) {
        Fail(EBADF);
        return -1;
    }
    revents = p.revents;
    return 1;
}

// Empty when the socket has no local address yet.
std::string TSocketBase::LocalAddress() const
{
    sockaddr_in sa;
    return EndpointOf(Handle(), false, sa) ? IPv4ToStr(sa.sin_addr) : std::string();
}

int TSocketBase::LocalPort() const
{
    sockaddr_in sa;
    return EndpointOf(Handle(), false, sa) ? ntohs(sa.sin_port) : 0;
}

// ---------------------------------------------------------------------------
// TTcpSocket

TTcpSocket::TTcpSocket() : TSocketBase(SOCK_STREAM) {}

TTcpSocket::TTcpSocket(int acceptedFd) : TSocketBase(SOCK_STREAM)
{
    Adopt(acceptedFd);
}

// Resolves before creating the socket, so a failed or abandoned lookup leaves no descriptor
// behind.
bool TTcpSocket::Connect(std::string_view ip, std::string_view port, int timeoutMs)
{
    sockaddr_in sa;
    const int err = ResolveIPv4(ip, port, false, sa, [this] { return Aborted(); });
    if (err != 0)
        return Fail(err);
    if (!EnsureCreated())
        return false;
    const int fd = Handle();
    // The connect runs non-blocking so its wait can be sliced and aborted; the original flags are
    // restored before returning, whatever the outcome.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return Fail(errno);
    bool ok = false;
    // An EINTR from connect is treated like EINPROGRESS: the attempt goes on and the wait below
    // finds its result.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof(sa)) == 0) {
        ok = Succeed();
        SendWithoutDelay(fd);
    } else if (errno != EINPROGRESS && errno != EINTR) {
        Fail(errno);
    } else {
        // Example: timeoutMs 3000 sets a deadline 3 s ahead, and every slice waits at most the
        // time left until it.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (Aborted()) {
                Fail(SockErrAborted);
                break;
            }
            // On the GUI thread in slices, each followed by an event pass;
            // a close or a signal meanwhile gives the attempt up.
            short rev = 0;
            // When the time left is 0, poll only checks, and a timeout result then ends the
            // attempt with ETIMEDOUT.
            const int rc = WaitFor(POLLOUT, HubWaitSlice(RemainingMs(deadline)), rev);
            if (rc < 0)
                break;
            if (rc == 0) {
                if (!HubWaitGoesOn()) {
                    Fail(SockErrAborted);
                    break;
                }
                if (RemainingMs(deadline) > 0)
                    continue; // a slice, or interrupted
                Fail(ETIMEDOUT);
                break;
            }
            // Writability only says the attempt ended; SO_ERROR holds whether it succeeded.
            int soErr = 0;
            socklen_t len = sizeof(soErr);
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0)
                soErr = errno;
            // An abort that arrived as the connection completed still counts as an abort.
            if (soErr == 0 && Aborted())
                soErr = SockErrAborted;
            ok = soErr == 0 ? Succeed() : Fail(soErr);
            if (ok)
                SendWithoutDelay(fd);
            break;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return ok;
}

bool TTcpSocket::Listen(int backlog)
{
    if (!EnsureCreated())
        return false;
    if (::listen(Handle(), backlog) != 0)
        return Fail(errno);
    return Succeed();
}

// The abort check follows the wait because Abort's shutdown wakes the poll, which then reports the
// socket readable.
bool TTcpSocket::CanAccept(int timeoutMs)
{
    short rev = 0;
    const int rc = WaitFor(POLLIN, timeoutMs, rev);
    if (rc <= 0)
        return false;
    if (Aborted()) {
        Fail(SockErrAborted);
        return false;
    }
    return (rev & POLLIN) != 0;
}

int TTcpSocket::Accept()
{
    const int fd = Handle();
    if (fd < 0) {
        Fail(EBADF);
        return -1;
    }
    // accept4 with SOCK_NONBLOCK does not wait if the pending connection vanished after CanAccept;
    // the flag is cleared again below.
    const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
        Fail(errno);
        return -1;
    }
    // The connection is used in blocking mode with poll() for every wait.
    const int flags = ::fcntl(c, F_GETFL, 0);
    if (flags >= 0)
        ::fcntl(c, F_SETFL, flags & ~O_NONBLOCK);
    // The new descriptor belongs to the caller, typically through TTcpSocket(int); this socket
    // keeps listening.
    SendWithoutDelay(c);
    Succeed();
    return c;
}

bool TTcpSocket::SendText(std::string_view text, int timeoutMs)
{
    const auto write = [this](const char *p, std::size_t len) { return SendSome(p, len); };
    // waitRoom returns LastError when the poll fails, and ETIMEDOUT when no room came. This
    // includes an interrupted poll, which WaitFor also reports as 0.
    const auto waitRoom = [this, timeoutMs] {
        short rev = 0;
        const int rc = WaitFor(POLLOUT, timeoutMs, rev);
        if (rc < 0)
            return LastError();
        return rc == 0 ? ETIMEDOUT : 0;
    };
    const int err = WriteAll(text, write, waitRoom);
    return err == 0 ? Succeed() : Fail(err);
}

ssize_t TTcpSocket::SendSome(const char *p, std::size_t len)
{
    const int fd = Handle();
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    // MSG_NOSIGNAL makes a send to a closed peer return EPIPE instead of raising SIGPIPE;
    // MSG_DONTWAIT means it never blocks.
    return ::send(fd, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Every failure returns 0, so callers tell a timeout, an abort, an orderly close (SockErrClosed)
// and an error apart through LastError.
int TTcpSocket::Recv(char *buf, int size, int timeoutMs)
{
    short rev = 0;
    const int rc = WaitFor(POLLIN, timeoutMs, rev);
    if (rc < 0)
        return 0;
    if (rc == 0) {
        Fail(SockErrTimeout);
        return 0;
    }
    if (Aborted()) {
        Fail(SockErrAborted);
        return 0;
    }
    const ssize_t n = ::recv(Handle(), buf, static_cast<std::size_t>(size), MSG_DONTWAIT);
    if (n > 0) {
        Succeed();
        return static_cast<int>(n);
    }
    if (n == 0)
        Fail(SockErrClosed);
    else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        Fail(SockErrTimeout);
    else
        Fail(errno);
    return 0;
}

std::string TTcpSocket::RemoteAddress() const
{
    sockaddr_in sa;
    return EndpointOf(Handle(), true, sa) ? IPv4ToStr(sa.sin_addr) : std::string();
}

int TTcpSocket::RemotePort() const
{
    sockaddr_in sa;
    return EndpointOf(Handle(), true, sa) ? ntohs(sa.sin_port) : 0;
}

// ---------------------------------------------------------------------------
// TUdpSocket

TUdpSocket::TUdpSocket() : TSocketBase(SOCK_DGRAM) {}

// A failed resolve also forgets any earlier peer, so SendText then fails with EDESTADDRREQ.
bool TUdpSocket::SetPeer(std::string_view ip, std::string_view port)
{
    sockaddr_in sa;
    const int err = ResolveIPv4(ip, port, false, sa, [this] { return Aborted(); });
    if (err != 0) {
        FHasPeer = false;
        return Fail(err);
    }
    FPeer = sa;
    FHasPeer = true;
    return Succeed();
}

// The whole text goes out as one datagram. Only EINTR is retried; EAGAIN fails at once, since the
// send does not wait.
bool TUdpSocket::SendText(std::string_view text)
{
    if (!FHasPeer)
        return Fail(EDESTADDRREQ);
    if (!EnsureCreated())
        return false;
    for (;;) {
        const ssize_t n = ::sendto(Handle(), text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                   reinterpret_cast<const sockaddr *>(&FPeer), sizeof(FPeer));
        if (n >= 0)
            return Succeed();
        if (errno != EINTR)
            return Fail(errno);
    }
}

// Returns -1 on failure rather than 0, since an empty datagram is a valid result of 0 bytes.
int TUdpSocket::Recv(char *buf, int size, int timeoutMs, sockaddr_in *from)
{
    short rev = 0;
    const int rc = WaitFor(POLLIN, timeoutMs, rev);
    if (rc < 0)
        return -1;
    if (rc == 0) {
        Fail(SockErrTimeout);
        return -1;
    }
    if (Aborted()) {
        Fail(SockErrAborted);
        return -1;
    }
    // from receives the sender only on success; on failure it is left untouched.
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    const ssize_t n = ::recvfrom(Handle(), buf, static_cast<std::size_t>(size), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr *>(&sa), &len);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            Fail(SockErrTimeout);
        else
            Fail(errno);
        return -1;
    }
    if (from != nullptr)
        *from = sa;
    Succeed();
    return static_cast<int>(n);
}

// One allocation of Size × DatagramMax bytes, split into equal slices: message i reads into the
// slice starting at i × DatagramMax.
TUdpBatch::TUdpBatch() : FBuf(new char[static_cast<std::size_t>(Size) * DatagramMax])
{
    for (int i = 0; i < Size; ++i) {
        FIov[i].iov_base = FBuf.get() + static_cast<std::size_t>(i) * DatagramMax;
        FIov[i].iov_len = DatagramMax;
        FMsgs[i] = mmsghdr{};
        FMsgs[i].msg_hdr.msg_iov = &FIov[i];
        FMsgs[i].msg_hdr.msg_iovlen = 1;
    }
}

// Returns 0 with Count messages received, or the error code with Count 0. It never waits: an empty
// queue gives SockErrTimeout.
int TUdpSocket::RecvBatch(TUdpBatch &batch)
{
    batch.Count = 0;
    const int fd = Handle();
    if (fd < 0 || Aborted()) {
        Fail(fd < 0 ? EBADF : SockErrAborted);
        return LastError();
    }
    // Name fields are reset on every call because recvmmsg overwrites msg_namelen with each
    // sender's actual address length.
    for (int i = 0; i < TUdpBatch::Size; ++i) {
        batch.FMsgs[i].msg_hdr.msg_name = &batch.FFrom[i];
        batch.FMsgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        batch.FMsgs[i].msg_len = 0;
    }
    int n;
    // Only an interrupted call is retried; each msg_len then holds that datagram's byte count.
    do {
        n = ::recvmmsg(fd, batch.FMsgs, TUdpBatch::Size, MSG_DONTWAIT, nullptr);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        Fail(errno == EAGAIN || errno == EWOULDBLOCK ? SockErrTimeout : errno);
        return LastError();
    }
    if (n == 0) {
        Fail(SockErrTimeout);
        return LastError();
    }
    batch.Count = n;
    Succeed();
    return 0;
}
