#include "interfaces/uComPort.h"

#include <thread>

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "files/uFileSet.h"
#include "interfaces/uPortSections.h"
#include "interfaces/uSerialDiscovery.h"

TFLSet *TComPort::FileSetDecl = nullptr;

// ---------------------------------------------------------------- TComThread

void TComThread::Send(std::string_view text)
{
    (void)SendBuffered(text); // a failing write ends the line in Execute
}

void TComThread::CloseLink()
{
    // What the device already took gets a moment to go out, unless it has
    // stopped taking data.
    Serial.DiscardOutput(Out.Pending() > 0 ? 0 : 50);
    Serial.Close();
}

void TComThread::Execute()
{
    TStreamFramer framer(OwnerPort);
    char buf[ChunkSize];
    while (!StopRequested()) {
        if (SendBroken()) {
            LastError.store(SerialErrLost, std::memory_order_relaxed);
            break; // the hub's poll notices
        }
        int n = 0;
        const int err = ReceiveStep(Serial.Handle(), SerialErrTimeout, [&] {
            n = Serial.Recv(buf, sizeof(buf), 0);
            return n > 0 ? 0 : Serial.LastError();
        });
        if (err == 0) {
            framer.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
            continue;
        }
        if (err == SerialErrTimeout)
            continue;
        // A frame cut off by an error or a hang-up is never delivered.
        framer.Reset();
        if (err == SerialErrLost)
            break; // the line is gone: the hub's poll notices
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    OwnerPort->MonitorPortClosed();
}

// ------------------------------------------------------------------ TComPort

TComPort::TComPort()
{
    FileSet = FileSetDecl;
    AttachTile();
}

TComPort::~TComPort()
{
    Disconnect();
}

TComPort *TComPort::PortCreate()
{
    return new TComPort();
}

void TComPort::Connect()
{
    if (Connected.load())
        return;
    Thread = new TComThread(this);
    bool ok = Thread->Serial.Open(PortName) &&
              Thread->Serial.Configure(Baudrate, Databit, Parity, Stopbit, false, false);
    if (ok) {
        // Lets the device settle (adapters that reset on open); on the GUI
        // thread with event passes, given up when the program is ending.
        ok = HubPause(SettleMs) && Thread->Serial.LastError() == 0;
    }
    Connected.store(ok);
    TDWPort::Connect();
}

bool TComPort::ConnectionLost()
{
    if (!Terminal.Connected.load())
        return true;
    return Thread != nullptr && Thread->LastError.load(std::memory_order_relaxed) == SerialErrLost;
}

std::string TComPort::GetCaption()
{
    return PortName + " | " + std::to_string(Baudrate);
}

void TComPort::SetParityText(const std::string &s)
{
    if (!s.empty())
        Parity = s[0];
}

void TComPort::InitFileSet()
{
    FileSetDecl =
        TFLSet::Create("DWCOMPORT", [] { return static_cast<TFileObject *>(PortCreate()); });
    DeclarePortHeadKeys<TComPort>();
    DeclarePortTextKey<TComPort>("port", &TComPort::PortName);
    TFLEInteger::Create("baudrate", FieldGetter<TComPort>(&TComPort::Baudrate),
                        FieldSetter<TComPort>(&TComPort::Baudrate));
    TFLEInteger::Create("databit", FieldGetter<TComPort>(&TComPort::Databit),
                        FieldSetter<TComPort>(&TComPort::Databit));
    TFLEString::Create("parity", GetterOf<TComPort>(&TComPort::GetParityText),
                       SetterOf<TComPort>(&TComPort::SetParityText));
    TFLEInteger::Create("stopbit", FieldGetter<TComPort>(&TComPort::Stopbit),
                        FieldSetter<TComPort>(&TComPort::Stopbit));
    DeclarePortTailKeys<TComPort>();
}

void TComPort::FillSerialPortList(std::vector<std::string> &list)
{
    list = SplitSerialPortNames(GetSerialPortNames());
}
