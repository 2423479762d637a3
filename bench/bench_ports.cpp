// Received frames per second through the real interfaces into the channel
// hub, with one reader on the channel that counts what it is handed:
// - UDP: a plain UDP socket on 127.0.0.1 sends datagrams of 10 frames to a
//   TUDPPort. A datagram sent while the port's receive buffer is full is
//   dropped by the system, so the sender keeps at most "window" datagrams
//   ahead of the reader; frames that never arrived are counted in "lost".
//   A window of 2000 (the whole batch) does not hold the sender back and
//   shows the loss under overload; its rate counts only what arrived.
// - TCP client: a TTCPConnection connects to a plain listening socket on
//   127.0.0.1, which then writes a stream of frames to it.
// - TCP server: a plain client on 127.0.0.1 connects to a TTCPServer and
//   writes a stream of frames to it.
// - UDP paced: the same at a fixed offered rate, counting what is lost.
// One iteration sends one batch of frames and ends when the reader has seen
// all of them (or, for UDP, when no more arrive). The rate is over wall
// time (the receiving thread does the work, not the benchmark's thread).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"

namespace
{

constexpr int ReaderChannel = 1;

// The reader instrument as far as the hub is concerned: it counts the
// numbers and texts handed to it (under the hub's receive lock).
struct TCountingReader {
    std::atomic<long> Count{0};
    double Sum = 0;
};

TCountingReader Reader;

void CountNumber(TDWElement *)
{
    Reader.Sum += Terminal.Channels[ReaderChannel].Value;
    Reader.Count.fetch_add(1, std::memory_order_release);
}

void CountText(TDWElement *)
{
    Reader.Count.fetch_add(1, std::memory_order_release);
}

long Received()
{
    return Reader.Count.load(std::memory_order_acquire);
}

// Frames "#1F1000,5;" to "#1F1009,5;", count of them in all.
std::string Frames(int count)
{
    std::string all;
    for (int i = 0; i < count; ++i) {
        all.append("#1F");
        all.append(std::to_string(1000 + i % 10));
        all.append(",5;");
    }
    return all;
}

using TClock = std::chrono::steady_clock;

// Waits until the reader has counted target frames; gives up once the count
// has not moved for idleMs. Answers when the count last moved (or the time
// of the call, when it never did).
TClock::time_point WaitForCount(long target, int idleMs)
{
    long last = Received();
    auto lastMove = TClock::now();
    while (last < target) {
        const long now = Received();
        if (now != last) {
            last = now;
            lastMove = TClock::now();
        } else if (TClock::now() - lastMove > std::chrono::milliseconds(idleMs)) {
            break;
        }
        std::this_thread::yield();
    }
    return lastMove;
}

double Seconds(TClock::time_point from, TClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A plain POSIX socket, closed on destruction.
class TFd
{
public:
    explicit TFd(int fd = -1) : Fd(fd) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Fd;
};

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int LocalPortOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return -1;
    return ntohs(a.sin_port);
}

bool SendAll(int fd, const std::string &data)
{
    std::size_t pos = 0;
    while (pos < data.size()) {
        const ssize_t n = ::send(fd, data.data() + pos, data.size() - pos, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        pos += static_cast<std::size_t>(n);
    }
    return true;
}

// Datagrams a sender hands to the system in one call: the sender, not the
// interface, would otherwise set the pace.
constexpr int SendBatch = 64;

// Sends the datagram k times (k <= SendBatch) on the connected socket.
bool SendDatagrams(int fd, const std::string &dgram, int k)
{
    iovec iov[SendBatch];
    mmsghdr msgs[SendBatch];
    for (int i = 0; i < k; ++i) {
        iov[i].iov_base = const_cast<char *>(dgram.data());
        iov[i].iov_len = dgram.size();
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    int done = 0;
    while (done < k) {
        const int n = ::sendmmsg(fd, msgs + done, static_cast<unsigned>(k - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The hub with the counting reader on its channel, the interface list
// emptied before and after.
class THubSetup
{
public:
    THubSetup()
    {
        HubHooks.Calculate = CountNumber;
        HubHooks.PassString = CountText;
        Terminal.ClearReaders();
        Terminal.AddReader(ReaderChannel, reinterpret_cast<TDWElement *>(&Reader));
        TDWPort::FreeAll();
        Reader.Count = 0;
    }
    ~THubSetup()
    {
        Terminal.Disconnect();
        TDWPort::FreeAll();
        Terminal.ClearReaders();
    }
    THubSetup(const THubSetup &) = delete;
    THubSetup &operator=(const THubSetup &) = delete;

    // Connects the hub, which connects and starts the interface.
    bool Connect(TDWPort *port)
    {
        Terminal.Connect();
        return Terminal.Connected.load() && port->Connected.load();
    }
};

// Binds the interface to any free loopback port and points it at the peer.
// (Assigned from std::string: GCC 12 warns falsely on assigning short
// literals here.)
template <class TPort> void SetLoopbackEndpoints(TPort &port, int peerPort)
{
    port.Ip = std::string("127.0.0.1");
    port.Port = std::string("0");
    port.ClientIp = std::string("127.0.0.1");
    port.ClientPort = std::to_string(peerPort);
}

// Connects the hub with a UDP interface on 127.0.0.1 and a plain UDP
// socket as its peer, connected to it; false (the error marked) on failure.
bool ConnectUdpPeer(benchmark::State &state, THubSetup &hub, TFd &peer)
{
    peer.Fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in peerAddr = Loopback(0);
    if (peer.Fd < 0 ||
        ::bind(peer.Fd, reinterpret_cast<sockaddr *>(&peerAddr), sizeof(peerAddr)) != 0) {
        state.SkipWithError("peer socket");
        return false;
    }
    auto *port = TUDPPort::PortCreate();
    SetLoopbackEndpoints(*port, LocalPortOf(peer.Fd));
    if (!hub.Connect(port)) {
        state.SkipWithError("UDP interface did not connect");
        return false;
    }
    sockaddr_in portAddr = Loopback(port->Thread->Socket.LocalPort());
    if (::connect(peer.Fd, reinterpret_cast<sockaddr *>(&portAddr), sizeof(portAddr)) != 0) {
        state.SkipWithError("peer connect");
        return false;
    }
    return true;
}

// What arrived counts as processed; "lost" and "lost%" the frames that
// never did.
void ReportUdpLoss(benchmark::State &state, long sentFrames, long lostFrames)
{
    state.SetItemsProcessed(sentFrames - lostFrames);
    state.counters["lost"] = static_cast<double>(lostFrames);
    state.counters["lost%"] =
        sentFrames > 0 ? 100.0 * static_cast<double>(lostFrames) / static_cast<double>(sentFrames)
                       : 0.0;
}

// range(0): datagrams the sender may be ahead of the reader.
void BM_UdpPort(benchmark::State &state)
{
    const long window = state.range(0);
    constexpr int FramesPerDatagram = 10;
    constexpr int DatagramsPerIteration = 2000;

    THubSetup hub;
    TFd peer;
    if (!ConnectUdpPeer(state, hub, peer))
        return;

    const std::string dgram = Frames(FramesPerDatagram);
    long sentFrames = 0;
    long lostFrames = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const long base = Received();
        long sent = 0; // frames
        long lost = 0; // frames known not to come
        for (int d = 0; d < DatagramsPerIteration;) {
            // Holds back while window datagrams are on their way. When the
            // count stops moving for 100 ms, the ones missing were dropped.
            if (sent - lost - (Received() - base) >= window * FramesPerDatagram)
                WaitForCount(base + sent - lost - (window - 1) * FramesPerDatagram, 100);
            const long missing = sent - lost - (Received() - base);
            if (missing >= window * FramesPerDatagram)
                lost += missing;
            const long room = window - (sent - lost - (Received() - base)) / FramesPerDatagram;
            const int k = static_cast<int>(
                std::max(1L, std::min({room, long(DatagramsPerIteration - d), long(SendBatch)})));
            if (!SendDatagrams(peer.Fd, dgram, k)) {
                state.SkipWithError("peer send");
                return;
            }
            d += k;
            sent += long(k) * FramesPerDatagram;
        }
        const auto tEnd = WaitForCount(base + sent, 200);
        state.SetIterationTime(Seconds(t0, tEnd));
        sentFrames += sent;
        lostFrames += sent - (Received() - base);
    }
    ReportUdpLoss(state, sentFrames, lostFrames);
}

// range(0): frames per second offered, in datagrams of 10 frames sent in
// 1 ms steps for 2 s per iteration, however fast the reader is; "lost%"
// counts the frames that never arrived (dropped by the system while the
// interface's receive buffer was full).
void BM_UdpPortPaced(benchmark::State &state)
{
    const long rate = state.range(0);
    constexpr int FramesPerDatagram = 10;
    constexpr int StepMs = 1;
    constexpr int Steps = 2000;
    const long perStep = rate / FramesPerDatagram * StepMs / 1000;

    THubSetup hub;
    TFd peer;
    if (!ConnectUdpPeer(state, hub, peer))
        return;
    const std::string dgram = Frames(FramesPerDatagram);
    long sentFrames = 0;
    long lostFrames = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        const long base = Received();
        long sent = 0;
        for (int step = 0; step < Steps; ++step) {
            for (long d = 0; d < perStep; d += SendBatch) {
                const int k = static_cast<int>(std::min(perStep - d, long(SendBatch)));
                if (SendDatagrams(peer.Fd, dgram, k))
                    sent += long(k) * FramesPerDatagram;
            }
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(StepMs * (step + 1)));
        }
        const auto tEnd = WaitForCount(base + sent, 200);
        state.SetIterationTime(Seconds(t0, tEnd));
        sentFrames += sent;
        lostFrames += sent - (Received() - base);
    }
    ReportUdpLoss(state, sentFrames, lostFrames);
}

// The stream batch of one TCP iteration.
constexpr int StreamFrames = 100000;
constexpr std::size_t StreamChunk = 64 * 1024;

// Writes the batch to the stream in chunks and waits until the reader has
// seen every frame; answers false (and marks the error) when it does not
// within 5 s of standstill.
bool StreamIteration(benchmark::State &state, int fd, const std::string &batch)
{
    const auto t0 = TClock::now();
    const long target = Received() + StreamFrames;
    for (std::size_t pos = 0; pos < batch.size(); pos += StreamChunk)
        if (!SendAll(fd, batch.substr(pos, StreamChunk))) {
            state.SkipWithError("peer send");
            return false;
        }
    const auto tEnd = WaitForCount(target, 5000);
    if (Received() < target) {
        state.SkipWithError("frames missing on the TCP stream");
        return false;
    }
    state.SetIterationTime(Seconds(t0, tEnd));
    return true;
}

void BM_TcpClientPort(benchmark::State &state)
{
    THubSetup hub;
    TFd listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr = Loopback(0);
    if (listener.Fd < 0 ||
        ::bind(listener.Fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
        ::listen(listener.Fd, 4) != 0) {
        state.SkipWithError("listening socket");
        return;
    }
    auto *conn = TTCPConnection::PortCreate();
    SetLoopbackEndpoints(*conn, LocalPortOf(listener.Fd));
    if (!hub.Connect(conn)) {
        state.SkipWithError("TCP client interface did not connect");
        return;
    }
    TFd peer(::accept(listener.Fd, nullptr, nullptr));
    if (peer.Fd < 0) {
        state.SkipWithError("accept");
        return;
    }
    const std::string batch = Frames(StreamFrames);
    for (auto _ : state)
        if (!StreamIteration(state, peer.Fd, batch))
            return;
    state.SetItemsProcessed(state.iterations() * StreamFrames);
}

void BM_TcpServerPort(benchmark::State &state)
{
    THubSetup hub;
    auto *server = TTCPServer::PortCreate();
    server->Ip = std::string("127.0.0.1");
    server->Port = std::string("0");
    if (!hub.Connect(server) || server->Scanner == nullptr) {
        state.SkipWithError("TCP server interface did not connect");
        return;
    }
    TFd peer(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr = Loopback(server->Scanner->Socket.LocalPort());
    if (peer.Fd < 0 || ::connect(peer.Fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        state.SkipWithError("peer connect");
        return;
    }
    const auto until = TClock::now() + std::chrono::seconds(10);
    while (server->ClientCount() == 0 && TClock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (server->ClientCount() == 0) {
        state.SkipWithError("client not accepted");
        return;
    }
    const std::string batch = Frames(StreamFrames);
    for (auto _ : state)
        if (!StreamIteration(state, peer.Fd, batch))
            return;
    state.SetItemsProcessed(state.iterations() * StreamFrames);
}

BENCHMARK(BM_UdpPort)
    ->ArgName("window")
    ->Arg(16)
    ->Arg(100)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdpPortPaced)
    ->ArgName("frames_per_s")
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpClientPort)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpServerPort)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
