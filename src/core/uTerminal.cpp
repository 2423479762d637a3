#include "core/uTerminal.h"

#include <QTimer>

#include <algorithm>

#include <pthread.h>
#include <time.h>

#include "core/uLossFlags.h"
#include "core/uNumText.h"
#include "core/uTransmitThread.h"

TTerminal Terminal;

namespace
{

inline TDWElement *ElementAt(const TPtrList &list, int i)
{
    return static_cast<TDWElement *>(list.Items[static_cast<std::size_t>(i)]);
}

bool Contains(const TPtrList &list, const void *p)
{
    for (int i = 0; i < list.Count; ++i)
        if (list.Items[static_cast<std::size_t>(i)] == p)
            return true;
    return false;
}

} // namespace

// ------------------------------------------------------------------ TKanal

void TKanal::AddReader(TDWElement *element)
{
    if (!Contains(Readers, element))
        Readers.Add(element);
    Used = true;
}

void TKanal::AddWriter(TDWElement *element)
{
    if (!Contains(Writers, element))
        Writers.Add(element);
}

// --------------------------------------------------------------- TTerminal

TTerminal::TTerminal() : SendQueue(15)
{
    SendQueue.Limit = 100;
    SendQueue.OnOverflow = [] { LossFlags.SignalSendLoss(); };
    ResetChannels();
}

TTerminal::~TTerminal()
{
    Destroy();
}

void TTerminal::Destroy()
{
    ShutdownTransmitThread();
    delete Timer400;
    Timer400 = nullptr;
    delete Timer100;
    Timer100 = nullptr;
}

void TTerminal::ProcessCommand(std::string_view f, const TChannelFilter *port, bool notify,
                               bool &ok)
{
    ok = false;
    std::lock_guard<std::mutex> lock(ReceiveLock);

    const std::size_t n = f.size();
    if (n < 2 || f[0] != '#' || f[n - 1] != ';')
        return;

    // Type letter right after one, two or three channel digits.
    std::size_t d = 0;
    for (std::size_t pos = 2; pos <= 4 && pos < n; ++pos) {
        if (f[pos] == 'F' || f[pos] == 'S') {
            d = pos - 1;
            break;
        }
    }
    if (d == 0)
        return;
    const char type = f[d + 1];

    int ch = 0;
    for (std::size_t i = 1; i <= d; ++i) {
        const char c = f[i];
        if (c < '0' || c > '9')
            return;
        ch = ch * 10 + (c - '0');
    }

    if (port && !port->PassesFilter(ch))
        return;

    if (ch == 0) {
        // Console text: type letter and value; nothing is stored.
        const std::string_view text = f.substr(1 + d, n - 2 - d);
        if (HubHooks.ConsolePut)
            ok = HubHooks.ConsolePut(text);
        return;
    }

    TKanal &k = Channels[ch];
    const std::string_view value = f.substr(2 + d, n - 3 - d);
    if (type == 'F') {
        std::uint8_t good = 0;
        const double x = StrToFloatChk2(value, good);
        if (!good)
            return;
        k.Value = x;
        if (!notify)
            return;
        if (const TReaderHook calc = HubHooks.Calculate)
            for (int i = 0; i < k.Readers.Count; ++i)
                calc(ElementAt(k.Readers, i));
        ok = k.Readers.Count > 0;
    } else {
        k.Text.assign(value);
        if (!notify)
            return;
        if (const TReaderHook pass = HubHooks.PassString)
            for (int i = 0; i < k.Readers.Count; ++i)
                pass(ElementAt(k.Readers, i));
        ok = k.Readers.Count > 0;
    }
}

void TTerminal::EvaluateLocked(TDWElement *element)
{
    std::lock_guard<std::mutex> lock(ReceiveLock);
    if (const TReaderHook calc = HubHooks.Calculate)
        calc(element);
}

bool TTerminal::TryEvaluateFor(TDWElement *element, std::chrono::milliseconds bound)
{
    // std::mutex has no timed try of its own; its pthread mutex has one. The
    // deadline is on the monotonic clock, so a change of the wall clock
    // neither stretches nor cuts the wait.
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    const auto ms = std::max<std::chrono::milliseconds::rep>(bound.count(), 0);
    until.tv_sec += static_cast<time_t>(ms / 1000);
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000L;
    }
    if (pthread_mutex_clocklock(ReceiveLock.native_handle(), CLOCK_MONOTONIC, &until) != 0)
        return false;
    std::lock_guard<std::mutex> lock(ReceiveLock, std::adopt_lock);
    if (const TReaderHook calc = HubHooks.Calculate)
        calc(element);
    return true;
}

void TTerminal::SendCommand(int channel, std::string_view frame, bool &routed)
{
    routed = false;
    if (!Connected.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(SendLock);
    SendQueue.Put(frame, channel);
    if (TPortListApi *ports = HubHooks.Ports)
        routed = ports->IsChannelRouted(channel);
}

void TTerminal::ResetChannels()
{
    for (TKanal &k : Channels) {
        k.Value = 0;
        k.Used = false;
        k.Readers.Clear();
    }
}

void TTerminal::ClearValues()
{
    std::lock_guard<std::mutex> lock(ReceiveLock);
    for (TKanal &k : Channels)
        k.Value = 0;
}

void TTerminal::ClearReaders()
{
    for (TKanal &k : Channels)
        k.Readers.Clear();
}

void TTerminal::ClearWriters()
{
    for (TKanal &k : Channels)
        k.Writers.Clear();
}

// --------------------------------------------------------------- lifecycle

bool TTerminal::BeginBusy()
{
    bool expected = false;
    return FBusy.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

void TTerminal::EndBusy()
{
    FBusy.store(false, std::memory_order_release);
}

void TTerminal::EnsureTimers()
{
    if (!Timer400) {
        Timer400 = new QTimer();
        Timer400->setInterval(400);
        QObject::connect(Timer400, &QTimer::timeout, Timer400, [this] { BlinkTimer(); });
    }
    if (!Timer100) {
        Timer100 = new QTimer();
        Timer100->setInterval(100);
        QObject::connect(Timer100, &QTimer::timeout, Timer100, [this] { PollTimer(); });
    }
}

void TTerminal::ShutdownTransmitThread()
{
    TTransmitThread *t = TransmitThread;
    TransmitThread = nullptr;
    TTransmitThread::Shutdown(t);
}

void TTerminal::Connect()
{
    if (Connected.load() || Ending())
        return;
    // Also keeps a second attempt or a connection test out while the event
    // loop runs below.
    if (!BeginBusy())
        return;

    LossFlags.Reset();
    if (HubHooks.HideCompileStateAll)
        HubHooks.HideCompileStateAll();
    SetStatus(1);
    HubProcessEvents(); // paint the connecting state before opening anything

    // The pass may have run the close (a signal, or the main window's close
    // button): then nothing is opened. The close found nothing connected, so
    // nothing would ever close what opened now.
    if (Ending()) {
        SetStatus(0);
        EndBusy();
        return;
    }

    SendQueue.Clear(); // frames queued before the connection are discarded
    ShutdownTransmitThread();
    TransmitThread = new TTransmitThread(SendQueue);

    // The interface list itself opens no interface once the program ends.
    bool ok = HubHooks.Ports ? HubHooks.Ports->ConnectAll() : true;
    // A close that the window system delivered while the last interface
    // opened, however short that took, is seen before any recording starts.
    HubProcessEvents();
    if (ok && Ending()) {
        if (HubHooks.Ports)
            HubHooks.Ports->DisconnectAll();
        ok = false;
    }
    Connected.store(ok, std::memory_order_release);
    if (ok) {
        Start();
        if (Ending()) {
            // Start left out what came after the signal; what did start
            // stops now (a close that ran meanwhile found it connected and
            // stopped it already).
            Disconnect();
        } else {
            SetStatus(2);
            if (HubHooks.SetEditTabEnabled)
                HubHooks.SetEditTabEnabled(false);
        }
    } else {
        Stop();
        SetStatus(0);
        if (HubHooks.SelectPage && !Ending())
            HubHooks.SelectPage(4);
    }
    EndBusy();
}

void TTerminal::Disconnect()
{
    if (HubHooks.SetEditTabEnabled)
        HubHooks.SetEditTabEnabled(true);
    if (!Connected.load())
        return;
    // The transmit thread ends before any interface is closed, so it never
    // sends on a closing connection.
    ShutdownTransmitThread();
    if (HubHooks.Ports)
        HubHooks.Ports->DisconnectAll();
    Connected.store(false, std::memory_order_release);
    Stop();
    SetStatus(0);
}

void TTerminal::Start()
{
    if (HubHooks.Ports)
        HubHooks.Ports->HideStatusAll();
    if (HubHooks.MonitorUpdateIndicator)
        HubHooks.MonitorUpdateIndicator();
    // A signal may come at any moment: once it has, no recording and no
    // thread starts any more. What did start is stopped by the close that
    // follows (Disconnect).
    if (Ending())
        return;
    if (HubHooks.ConsoleOnConnect)
        HubHooks.ConsoleOnConnect();
    if (Ending())
        return;
    if (TransmitThread)
        TransmitThread->start();
    // Streaming instruments are ready (queues emptied, start times set)
    // before the first received frame reaches them.
    if (Ending())
        return;
    if (HubHooks.StreamStartAll)
        HubHooks.StreamStartAll();
    if (Ending())
        return;
    if (HubHooks.Ports)
        HubHooks.Ports->StartReceiveAll();
    EnsureTimers();
    Timer400->start();
    Timer100->start();
}

void TTerminal::Stop()
{
    if (HubHooks.MonitorUpdateIndicator)
        HubHooks.MonitorUpdateIndicator();
    if (HubHooks.ConsoleOnDisconnect)
        HubHooks.ConsoleOnDisconnect();
    if (Timer400)
        Timer400->stop();
    BlinkTimer();
    if (Timer100)
        Timer100->stop();
    PollTimer();
    if (HubHooks.StreamStopAll)
        HubHooks.StreamStopAll();
    ShutdownTransmitThread();
}

void TTerminal::SetStatus(int status)
{
    if (!HubHooks.ShowStatus)
        return;
    switch (status) {
    case 1:
        HubHooks.ShowStatus(1, clYellow, "Verbinden...", false);
        break;
    case 2:
        HubHooks.ShowStatus(2, clLime, "Verbunden", true);
        break;
    default:
        HubHooks.ShowStatus(0, clSilver, "Getrennt", false);
        break;
    }
}

void TTerminal::ToggleBlink()
{
    BlinkState = !BlinkState;
    if (HubHooks.SetAliveColor)
        HubHooks.SetAliveColor(BlinkState ? clWhite : clBlack);
}

void TTerminal::BlinkTimer()
{
    if (HubHooks.RefreshPending)
        HubHooks.RefreshPending();
    ToggleBlink();
    LossFlags.Refresh();
}

void TTerminal::PollTimer()
{
    if (HubHooks.MonitorIsActive && HubHooks.MonitorIsActive() && HubHooks.MonitorUpdate)
        HubHooks.MonitorUpdate();
    if (HubHooks.ConsoleIsOn && HubHooks.ConsoleIsOn() && HubHooks.ConsoleFlush)
        HubHooks.ConsoleFlush();
    TPortListApi *ports = HubHooks.Ports;
    if (ports && ports->CheckConnections() && !ports->AnyConnected())
        Disconnect();
}
