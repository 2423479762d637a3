#include "instrument_test_support.h"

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

#include <mutex>

void EnsureInstrumentClasses()
{
    static std::once_flag once;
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

bool AnimationRecorder::event(QEvent *e)
{
    if (e->type() == MsgSendAnimation) {
        auto *ev = static_cast<TSendAnimationEvent *>(e);
        Got.emplace_back(ev->Element, ev->Result);
        return true;
    }
    return QObject::event(e);
}

// ---- fixture ----------------------------------------------------------------------------

void InstrumentFixture::SetUp()
{
    EnsureInstrumentClasses();
    Terminal.Disconnect();
    TDWPort::FreeAll();
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
    Host = NewSheetHost();
}

void InstrumentFixture::TearDown()
{
    Terminal.Disconnect();
    TDWPort::FreeAll();
    FreeSheetsAndReaders(Host);
    SetSystemDecimalSeparator('.');
    SetSettingsDecimalSeparator('.');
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
