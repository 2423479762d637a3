#include "instrument_test_support.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "expression/uBuiltinFunctions.h"
#include "expression/uDynaFunctions.h"
#include "expression/uInterpreter.h"
#include "expression/uMemFunctions.h"
#include "expression/uOperators.h"
#include "instruments/uInstrumentClasses.h"
#include "interfaces/uComPort.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

void EnsureInstrumentClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        InitTextBitmap();
        InitOperatorTable();
        InitFunctionDefins();
        TMemFunction::RegisterAll();
        CreateDynaFunctionList();
        TInterpreter::CreateStack();
        RegisterInstrumentClasses();
        TSheet::InitFileSet();
        TComPort::InitFileSet();
        TUDPPort::InitFileSet();
        TTCPServer::InitFileSet();
        TTCPConnection::InitFileSet();
        TDWElement::InitFileSets();
        TDWElement::CreateRefreshList();
        TDynaFunctionManager::RegisterHubHooks();
    });
}

bool WaitUntil(const std::function<bool()> &cond, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Settle(int ms)
{
    WaitUntil([] { return false; }, ms);
}

TColor PixelAt(const QImage &img, int x, int y)
{
    return QColorToColor(img.pixelColor(x, y));
}

bool AnimationRecorder::event(QEvent *e)
{
    if (e->type() == MsgSendAnimation) {
        auto *ev = static_cast<TSendAnimationEvent *>(e);
        Got.emplace_back(ev->Element, ev->Result);
        return true;
    }
    return QObject::event(e);
}

// ---- loopback peers -------------------------------------------------------------------

namespace
{

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

} // namespace

int FreeLocalPort(bool udp)
{
    const int fd = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        port = BoundPort(fd);
    ::close(fd);
    return port;
}

UdpPeer::UdpPeer()
{
    FFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    if (::bind(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        FPort = BoundPort(FFd);
}

UdpPeer::~UdpPeer()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool UdpPeer::SendTo(int port, const std::string &datagram)
{
    sockaddr_in a = Loopback(port);
    return ::sendto(FFd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&a),
                    sizeof a) == static_cast<ssize_t>(datagram.size());
}

void UdpPeer::Drain()
{
    char buf[2048];
    for (;;) {
        const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
        if (n < 0)
            return;
        Got.emplace_back(buf, static_cast<std::size_t>(n));
    }
}

TcpPeer::TcpPeer()
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(0);
    if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::listen(FListen, 8) == 0)
        FPort = BoundPort(FListen);
}

TcpPeer::~TcpPeer()
{
    for (int fd : FClients)
        ::close(fd);
    if (FListen >= 0)
        ::close(FListen);
}

void TcpPeer::Poll()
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

std::string TcpPeer::Got(int client) const
{
    if (client < 0 || client >= static_cast<int>(FGot.size()))
        return {};
    return FGot[client];
}

// ---- fixture ----------------------------------------------------------------------------

void InstrumentFixture::SetUp()
{
    EnsureInstrumentClasses();
    Terminal.Disconnect();
    TDWPort::FreeAll();
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
    Host = std::make_unique<QWidget>();
    Host->resize(800, 621);
    TSheet::CreateFirstSheet(Host.get());
    Host->show();
}

void InstrumentFixture::TearDown()
{
    Terminal.Disconnect();
    TDWPort::FreeAll();
    Terminal.ClearReaders();
    Terminal.ClearWriters();
    while (!SheetList.empty())
        delete SheetList.back();
    CurrentSheet = nullptr;
    SheetReuseFirst = false;
    Host.reset();
    SheetHost = nullptr;
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
    TDWElement::CompileStateShown = false;
}

void InstrumentFixture::CompileAndConnectUdp(UdpPeer *peer, int localPort)
{
    TDynaFunctionManager::CompileAndInit();
    if (peer) {
        TUDPPort *p = TUDPPort::PortCreate();
        p->Ip = "127.0.0.1";
        p->Port = std::to_string(localPort);
        p->ClientIp = "127.0.0.1";
        p->ClientPort = std::to_string(peer->Port());
    }
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
}
