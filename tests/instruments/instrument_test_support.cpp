/*
 * Shared setup and helpers for the instrument tests. Each fixture starts by registering the
 * instrument classes and their sections once per process. It then resets the hub, the ports and
 * the decimal separators, and makes a fresh sheet host. The connect helpers create a loopback
 * interface, compile all inputs and connect the terminal, asserting the result. The receive checks
 * poll the peer until enough bytes have arrived. AnimationRecorder catches the send-animation
 * events posted to it, and BarColours samples the bars those animations leave on a control.
 */
#include "instrument_test_support.h"
#include "test_send_bar.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "expression/uInterpreter.h"
#include "instruments/uInstrumentClasses.h"
#include "interfaces/uComPort.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"

#include <QMouseEvent>

#include <mutex>

void EnsureInstrumentClasses()
{
    static std::once_flag once;
    // Every SetUp calls this, but the body runs once; the expression engine is started and the
    // classes are registered before any section is set up.
    std::call_once(once, [] {
        InitTextBitmap();
        InitExpressionEngine();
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

TColor PixelAt(const QImage &img, int x, int y)
{
    return QColorToColor(img.pixelColor(x, y));
}

void Mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // A release reports no held buttons; a press or a move reports the given button as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    // sendEvent delivers the event at once, so its effects can be checked right after this call.
    QCoreApplication::sendEvent(w, &e);
}

bool AnimationRecorder::event(QEvent *e)
{
    if (e->type() == MsgSendAnimation) {
        auto *ev = static_cast<TSendAnimationEvent *>(e);
        // The event is consumed here; any other event goes on to QObject's normal handling.
        Got.emplace_back(ev->Element, ev->Result);
        return true;
    }
    return QObject::event(e);
}

// ---- fixture ----------------------------------------------------------------------------

void InstrumentFixture::SetUp()
{
    EnsureInstrumentClasses();
    // Clears the connection and ports a previous test may have left behind.
    Terminal.Disconnect();
    TDWPort::FreeAll();
    // Both separators are set to '.', so value texts such as "12.34" compare the same on any
    // system.
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
    Host = NewSheetHost();
}

void InstrumentFixture::TearDown()
{
    Terminal.Disconnect();
    TDWPort::FreeAll();
    // The peer is released only after the hub has disconnected and freed its ports.
    Peer.reset();
    FreeSheetsAndReaders(Host);
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
}

void InstrumentFixture::CompileAndConnectUdp(UdpPeer *peer, int localPort)
{
    TDynaFunctionManager::CompileAndInit();
    // With a null peer, no interface is created and the hub connects without one.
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

void InstrumentFixture::CompileAndConnectTcp(TcpPeer &peer, bool filter)
{
    ASSERT_GT(peer.Port(), 0);
    TTCPConnection *c = TTCPConnection::PortCreate();
    c->Ip = "127.0.0.1";
    c->Port = "0";
    c->ClientIp = "127.0.0.1";
    c->ClientPort = std::to_string(peer.Port());
    if (filter) {
        c->FilterActive = true;
        c->FilterLow = 100;
        c->FilterHigh = 200;
    }
    TDynaFunctionManager::CompileAndInit();
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    // Waits for exactly one more client than before, so a peer that already served a connection
    // also works; with 1 client it waits for 2.
    const int clients = peer.Clients();
    ASSERT_TRUE(WaitUntil([&] {
        peer.Poll();
        return peer.Clients() == clients + 1;
    }));
}

void InstrumentFixture::ExpectTcpReceived(TcpPeer &peer, const std::string &expected)
{
    EXPECT_TRUE(WaitUntil([&] {
        peer.Poll();
        // The wait ends once at least the expected number of bytes is in. The 100 ms settle and
        // the last poll let any later bytes arrive, so extra output makes the comparison fail.
        // With an empty expectation, the settle alone is what catches stray sends.
        return peer.Got().size() >= expected.size();
    }));
    Settle(100);
    peer.Poll();
    EXPECT_EQ(peer.Got(), expected);
}

void InstrumentFixture::ConnectNewPeer(bool filter)
{
    Peer = std::make_unique<TcpPeer>();
    CompileAndConnectTcp(*Peer, filter);
}

std::vector<TColor> InstrumentFixture::BarColours(const QWidget *control)
{
    std::vector<TColor> colours;
    for (TAnim *a : control->findChildren<TAnim *>())
        if (const QImage bar = SendBarPicture(*a); bar.width() > 20)
            colours.push_back(PixelAt(bar, 20, 3));
    return colours;
}
