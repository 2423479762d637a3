/*
 * Implements the interface base: a first-come-first-served lock, the one PortList and its bridge
 * to the hub, two framing rules and the class-wide walks over every interface. Received bytes pass
 * through ScanPacket (each packet alone) or TStreamFramer (across reads), then DeliverFrame hands
 * complete frames to Terminal.ProcessCommand and, for the monitored interface, to the traffic
 * monitor. Outgoing texts go through SendToAll, which holds each interface's LinkLock around Send
 * so that no Disconnect runs in between. ConnectAll opens interfaces before StartReceiveAll starts
 * their threads, CheckConnections closes broken links, and DisconnectAll closes everything under
 * each LinkLock.
 */
#include "interfaces/uDWPort.h"

#include <algorithm>

#include "core/uLossFlags.h"
#include "core/uTerminal.h"

TPortMonitorHooks PortMonitorHooks;
TPortViewHooks PortViewHooks;

std::vector<TDWPort *> TDWPort::PortList;
std::atomic<bool> TDWPort::PortsConnected{false};
std::atomic<bool> TDWPort::PortsTesting{false};

// ---------------------------------------------------------------- TPortLock

void TPortLock::Acquire()
{
    // Each caller draws the next ticket under M and waits until NowServing reaches it; with
    // tickets 0 (holding), 1 and 2 waiting, two releases serve 1 and then 2, in arrival order.
    std::unique_lock<std::mutex> lk(M);
    const std::uint64_t ticket = NextTicket++;
    CV.wait(lk, [&] { return NowServing == ticket; });
}

void TPortLock::Release()
{
    {
        std::lock_guard<std::mutex> lk(M);
        ++NowServing;
    }
    // Every waiter checks its own ticket, so all are woken; waking only one could wake a waiter
    // whose turn it is not and leave the rightful one asleep.
    CV.notify_all();
}

bool TPortLock::LockSend(const std::atomic<bool> &stop)
{
    // Checking first keeps a stopped thread's sender from queuing at all.
    if (stop.load(std::memory_order_acquire))
        return false;
    Acquire();
    // Stop may have been set while this caller waited its turn; releasing passes the turn on to
    // the next ticket.
    if (stop.load(std::memory_order_acquire)) {
        Release();
        return false;
    }
    return true;
}

// ----------------------------------------------------------------- TDWPort

namespace
{

// The interface list as the hub sees it.
class TPortListImpl final : public TPortListApi
{
public:
    bool ConnectAll() override { return TDWPort::ConnectAll(); }
    void DisconnectAll() override { TDWPort::DisconnectAll(); }
    void StartReceiveAll() override { TDWPort::StartReceiveAll(); }
    void HideStatusAll() override { TDWPort::HideStatusAll(); }
    bool CheckConnections() override { return TDWPort::CheckConnections(); }
    bool AnyConnected() override { return TDWPort::AnyConnected(); }
    void SendToAll(int channel, std::string_view frame) override
    {
        TDWPort::SendToAll(channel, frame);
    }
    bool IsChannelRouted(int channel) override { return TDWPort::IsChannelRouted(channel); }
};

TPortListImpl PortListImpl;

std::string Quoted(std::string_view s)
{
    std::string q;
    q.reserve(s.size() + 2);
    q += '\'';
    q += s;
    q += '\'';
    return q;
}

} // namespace

void TDWPort::RegisterWithHub()
{
    // Every constructor calls this; only the first one changes the hook.
    if (HubHooks.Ports != &PortListImpl)
        HubHooks.Ports = &PortListImpl;
}

TDWPort::TDWPort()
{
    FilterLow.store(50);
    FilterHigh.store(999);
    // List order is the order ConnectAll opens in and the numbering SetMonitoredPort uses.
    PortList.push_back(this);
    RegisterWithHub();
}

TDWPort::~TDWPort()
{
    if (PortBox && PortViewHooks.DetachTile)
        PortViewHooks.DetachTile(*this);
    auto it = std::find(PortList.begin(), PortList.end(), this);
    if (it != PortList.end())
        PortList.erase(it);
}

void TDWPort::Connect()
{
    if (!Connected.load())
        Disconnect();
    ShowStatus(Connected.load());
    if (PortsTesting.load())
        HubProcessEvents();
}

void TDWPort::DisconnectLocked()
{
    std::lock_guard<std::mutex> lk(LinkLock);
    Disconnect();
}

void TDWPort::ShowStatus(bool ok)
{
    if (PortViewHooks.ShowStatus)
        PortViewHooks.ShowStatus(*this, ok);
}

void TDWPort::HideStatus()
{
    if (PortViewHooks.HideStatus)
        PortViewHooks.HideStatus(*this);
}

void TDWPort::AttachTile()
{
    if (PortViewHooks.AttachTile)
        PortViewHooks.AttachTile(*this);
}

void TDWPort::SetDisabled(bool b)
{
    Disabled.store(b);
    if (PortViewHooks.SetChildrenEnabled)
        PortViewHooks.SetChildrenEnabled(*this, !b);
}

// ---------------------------------------------------------------- receiving

bool TDWPort::DeliverFrame(std::string_view frame, bool notify)
{
    bool processed = false;
    Terminal.ProcessCommand(frame, this, notify, processed);
    if (Monitor.load(std::memory_order_relaxed) && PortMonitorHooks.AddReceived)
        PortMonitorHooks.AddReceived(Quoted(frame), processed);
    return processed;
}

void TDWPort::MonitorChar(unsigned char c)
{
    if (Monitor.load(std::memory_order_relaxed) && PortMonitorHooks.AddChar)
        PortMonitorHooks.AddChar(c);
}

void TDWPort::MonitorPacketEnd()
{
    if (Monitor.load(std::memory_order_relaxed) && PortMonitorHooks.MarkPacketEnd)
        PortMonitorHooks.MarkPacketEnd();
}

void TDWPort::MonitorPortClosed()
{
    if (Monitor.load(std::memory_order_relaxed) && PortMonitorHooks.MarkPortClosed)
        PortMonitorHooks.MarkPortClosed();
}

bool TDWPort::IsSkippedControl(unsigned char c, unsigned char previous)
{
    // For example, 13 is kept, 10 after 13 is skipped, 10 after 'x' is kept, and 9 is skipped.
    return !(c == 13 || (c == 10 && previous != 13));
}

bool TDWPort::IsCommandStart(std::string_view packet, int pos)
{
    // pos is 1-based, so the byte before the '#' is at index pos - 2; at pos 1 there is none. For
    // "/#a;" the '#' is at pos 2, packet[0] is '/', and the frame does not notify.
    if (pos <= 1 || static_cast<std::size_t>(pos) - 2 >= packet.size())
        return true;
    return packet[static_cast<std::size_t>(pos) - 2] != '/';
}

void TDWPort::ScanPacket(std::string_view packet, bool packetEnd)
{
    char buf[MaxFrameLength + 1];
    int len = 0;
    bool collecting = false;
    bool notify = true;
    for (std::size_t i = 0; i < packet.size(); ++i) {
        const auto c = static_cast<unsigned char>(packet[i]);
        MonitorChar(c);
        // A '#' always starts over, so a partly collected frame before it is dropped.
        if (c == '#') {
            buf[0] = '#';
            len = 1;
            collecting = true;
            notify = IsCommandStart(packet, static_cast<int>(i) + 1);
            continue;
        }
        if (!collecting)
            continue;
        // buf[len - 1] exists because collecting implies len is at least 1.
        if (c < 32 && IsSkippedControl(c, static_cast<unsigned char>(buf[len - 1])))
            continue;
        // Bytes after the break do not reach the monitor either.
        if (len >= MaxFrameLength)
            break; // overlong: the rest of the packet is discarded
        buf[len++] = static_cast<char>(c);
        if (c == ';') {
            collecting = false;
            DeliverFrame(std::string_view(buf, static_cast<std::size_t>(len)), notify);
        }
    }
    if (packetEnd)
        MonitorPacketEnd();
}

// ----------------------------------------------------------- TStreamFramer

void TStreamFramer::Feed(unsigned char c)
{
    if (Port)
        Port->MonitorChar(c);
    // Prev is kept for every byte, even outside a frame, so a '/' ending one read still marks a
    // '#' that starts the next read.
    const unsigned char before = Prev;
    Prev = c;
    if (c == '#') {
        Buf[0] = '#';
        Len = 1;
        Collecting = true;
        Notify = before != '/';
        return;
    }
    if (!Collecting)
        return;
    if (c < 32 && TDWPort::IsSkippedControl(c, static_cast<unsigned char>(Buf[Len - 1])))
        return;
    // Unlike ScanPacket, which stops at an overlong frame, the framer keeps reading the same
    // stream.
    if (Len >= MaxFrameLength) {
        // Overlong: dropped; scanning for the next "#" goes on.
        Collecting = false;
        Len = 0;
        return;
    }
    Buf[Len++] = static_cast<char>(c);
    if (c == ';') {
        Collecting = false;
        const std::string_view frame(Buf, static_cast<std::size_t>(Len));
        // The frame view points into Buf and is used only during the delivery call below, which
        // reads it before any later Feed can overwrite it.
        Len = 0;
        if (Port)
            Port->DeliverFrame(frame, Notify);
        else
            Terminal.ProcessCommand(frame, nullptr, Notify);
    }
}

void TStreamFramer::Reset()
{
    // A blank as Prev makes a '#' arriving next a notifying frame start.
    Collecting = false;
    Len = 0;
    Prev = ' ';
}

// ------------------------------------------------------ class-wide operations

bool TDWPort::ConnectAll()
{
    // Cleared first so that readers see false while interfaces are opening.
    PortsConnected.store(false);
    bool any = false;
    bool all = true;
    bool opened = false;
    // By index: a connection test passes the event loop inside Connect.
    for (std::size_t i = 0; i < PortList.size(); ++i) {
        TDWPort *p = PortList[i];
        if (p->Disabled.load())
            continue;
        // What the window system delivered while the interface before
        // opened (a close, a signal) is seen before the next one opens (a
        // connection test made its pass after that open already).
        if (opened && !PortsTesting.load())
            HubProcessEvents();
        // The program is ending (a close or a signal came while an
        // interface took its time to open): no further interface opens.
        if (TerminationRequested.load())
            break;
        p->Connect();
        opened = true;
        const bool ok = p->Connected.load();
        // An open given up because the program ends is no lost connection.
        if (!ok && TerminationRequested.load())
            break;
        // A failed open counts as a lost connection for the loss warning.
        if (!ok)
            LossFlags.ConnLost.store(true);
        any = any || ok;
        all = all && ok;
    }
    // Cut short by the end of the program: what opened closes again.
    const bool result = (any || all) && !TerminationRequested.load();
    PortsConnected.store(result);
    if (!result)
        DisconnectAll();
    return result;
}

void TDWPort::DisconnectAll()
{
    // By index, and under each LinkLock, so that a running SendToAll never meets a half-closed
    // link.
    for (std::size_t i = 0; i < PortList.size(); ++i)
        PortList[i]->DisconnectLocked();
}

void TDWPort::StartReceiveAll()
{
    for (TDWPort *p : PortList)
        if (!p->Disabled.load() && p->Connected.load())
            p->StartReceive();
}

bool TDWPort::CheckConnections()
{
    bool lost = false;
    for (std::size_t i = 0; i < PortList.size(); ++i) {
        TDWPort *p = PortList[i];
        // A broken link is flagged, closed under its lock and reported through the return value.
        if (p->Connected.load() && p->ConnectionLost()) {
            LossFlags.ConnLost.store(true);
            p->DisconnectLocked();
            lost = true;
        }
    }
    return lost;
}

bool TDWPort::AnyConnected()
{
    for (TDWPort *p : PortList)
        if (p->Connected.load())
            return true;
    return false;
}

void TDWPort::FreeAll()
{
    if (PortViewHooks.BeforeFreeAll)
        PortViewHooks.BeforeFreeAll();
    // Each destructor erases its own entry, so the loop ends when the list is empty.
    while (!PortList.empty())
        delete PortList.back(); // the destructor leaves the list
    if (PortViewHooks.AfterFreeAll)
        PortViewHooks.AfterFreeAll();
}

void TDWPort::InitFileSets()
{
    if (PortViewHooks.InitFileSets)
        PortViewHooks.InitFileSets();
}

void TDWPort::SetMonitoredPort(int n)
{
    // n = 2 sets Monitor only on the second interface; any n outside 1..size clears every flag.
    for (std::size_t i = 0; i < PortList.size(); ++i)
        PortList[i]->Monitor.store(static_cast<int>(i) + 1 == n);
}

void TDWPort::SendToAll(int channel, std::string_view text)
{
    for (TDWPort *p : PortList) {
        // The first check skips closed interfaces without locking; the second, under LinkLock,
        // catches a Disconnect that ran on the GUI thread in between.
        if (!p->Connected.load(std::memory_order_acquire) || !p->PassesFilter(channel))
            continue;
        {
            std::lock_guard<std::mutex> lk(p->LinkLock);
            if (!p->Connected.load(std::memory_order_acquire))
                continue; // closed meanwhile
            p->Send(text);
        }
        // The monitor is fed after the lock is released, so it does not hold up a Disconnect.
        if (p->Monitor.load(std::memory_order_relaxed) && PortMonitorHooks.AddSent)
            PortMonitorHooks.AddSent(Quoted(text));
    }
}

bool TDWPort::IsChannelRouted(int channel)
{
    for (TDWPort *p : PortList)
        if (p->Connected.load(std::memory_order_acquire) && p->PassesFilter(channel))
            return true;
    return false;
}

void TDWPort::HideStatusAll()
{
    for (TDWPort *p : PortList)
        p->HideStatus();
}

void TDWPort::TestConnections()
{
    // A test runs only while the hub is disconnected, no other test runs and Terminal.BeginBusy
    // succeeds.
    if (Terminal.Connected.load() || PortsTesting.load())
        return;
    if (!Terminal.BeginBusy())
        return;
    PortsTesting.store(true);
    // Old marks are hidden and drawn away before the test; each Connect then shows its own mark
    // and passes the event loop because PortsTesting is set, and the marks stay visible after
    // DisconnectAll.
    HideStatusAll();
    HubProcessEvents();
    ConnectAll();
    DisconnectAll();
    PortsTesting.store(false);
    Terminal.EndBusy();
}
