#pragma once
// Base of every communication interface (serial, UDP, TCP server, TCP
// client, URL) and the one list of interfaces with its class-wide
// operations; the rule by which receiving threads cut bytes into command
// frames; the lock a connection thread shares with its send.
//
// Threads:
// - PortList, and which interfaces exist, change only on the GUI thread while
//   the hub is disconnected. The transmit thread walks the list in SendToAll.
// - Connected, Disabled, Monitor and the filter fields are atomic: written on
//   the GUI thread only, read by the transmit and receiving threads.
// - Send (transmit thread) and Disconnect exclude each other through the
//   interface's LinkLock: the class-wide operations hold it around every
//   Send and every Disconnect they make, so no send ever reaches a closed or
//   freed connection. Code that calls Disconnect of a connected interface on
//   its own while the hub may be connected uses DisconnectLocked.
//
// Sending contract (every interface): Send runs on the one transmit thread,
// which serves every interface in turn, so it must never wait for a peer.
// It hands the text over at once: written without blocking, or kept in the
// interface's own bounded outgoing buffer or queue, which its own thread
// (or a wait for room on the descriptor) drains. A text that finds that
// buffer full is dropped for this interface only and raises the send-loss
// warning (LossFlags.SignalSendLoss). A link whose buffer stays full for
// 3 s (its peer takes next to nothing) counts as lost (ConnectionLost, or
// the client is dropped). Disconnect therefore never waits for a peer either: it waits at
// most for one receive step of the connection thread. The stream links
// build this on TLinkThread::SendBuffered (uPortThread.h).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/uHubHooks.h"
#include "files/uFileObject.h"

class TPortBox; // the interface's tile on the interface page
class TFLSet;   // file section declaration
class TDWPort;

// Lock shared by a connection thread's receiving loop and the interface's
// send (transmit thread). Waiters are served strictly in arrival order, so a
// receiving loop that takes the lock again after every read can never
// starve a sender: a waiting sender gets the lock right after the current
// read.
class TPortLock
{
public:
    TPortLock() = default;
    TPortLock(const TPortLock &) = delete;
    TPortLock &operator=(const TPortLock &) = delete;

    // For one read of the receiving loop.
    void LockReceive() { Acquire(); }
    void UnlockReceive() { Release(); }
    // For one send. Gives up, without taking the lock, once stop is set
    // (the connection thread was told to stop); answers whether it locked.
    bool LockSend(const std::atomic<bool> &stop);
    void UnlockSend() { Release(); }

    // Scoped forms.
    class ReceiveGuard
    {
    public:
        explicit ReceiveGuard(TPortLock &l) : L(l) { L.LockReceive(); }
        ~ReceiveGuard() { L.UnlockReceive(); }
        ReceiveGuard(const ReceiveGuard &) = delete;
        ReceiveGuard &operator=(const ReceiveGuard &) = delete;

    private:
        TPortLock &L;
    };
    class SendGuard
    {
    public:
        SendGuard(TPortLock &l, const std::atomic<bool> &stop) : L(l), Locked(l.LockSend(stop)) {}
        ~SendGuard()
        {
            if (Locked)
                L.UnlockSend();
        }
        // false: the thread was told to stop; send nothing.
        bool Owns() const { return Locked; }
        SendGuard(const SendGuard &) = delete;
        SendGuard &operator=(const SendGuard &) = delete;

    private:
        TPortLock &L;
        bool Locked;
    };

private:
    void Acquire();
    void Release();

    std::mutex M;
    std::condition_variable CV;
    std::uint64_t NextTicket = 0;
    std::uint64_t NowServing = 0;
};

// What the traffic monitor takes from the interfaces; set by the monitor at
// start-up. Called from receiving threads and the transmit thread, only for
// the interface whose Monitor flag is set.
struct TPortMonitorHooks {
    std::function<void(unsigned char c)> AddChar;
    std::function<void()> MarkPacketEnd;
    std::function<void()> MarkPortClosed;
    // The frame between single quotes and whether a reader took it.
    std::function<void(std::string_view quotedFrame, bool processed)> AddReceived;
    // A sent text between single quotes.
    std::function<void(std::string_view quotedText)> AddSent;
};
extern TPortMonitorHooks PortMonitorHooks;

// What the interface page does for the interfaces; set by the page at
// start-up. GUI thread.
struct TPortViewHooks {
    // Show the tile's status mark: green ($008000) when ok, red ($0000FF).
    std::function<void(TDWPort &port, bool ok)> ShowStatus;
    // Hide the tile's status mark.
    std::function<void(TDWPort &port)> HideStatus;
    // Enable or grey out the child controls of the tile.
    std::function<void(TDWPort &port, bool enabled)> SetChildrenEnabled;
    // FreeAll: before (hide the settings notebook, clear the selected tile)
    // and after (re-stack the remaining tiles) the interfaces are destroyed.
    std::function<void()> BeforeFreeAll;
    std::function<void()> AfterFreeAll;
    // A new interface (end of its constructor) gets its tile; a destroyed
    // one loses it (the tile is gone before the interface).
    std::function<void(TDWPort &port)> AttachTile;
    std::function<void(TDWPort &port)> DetachTile;
    // Declares the section of every interface class, in the order serial,
    // UDP, URL, TCP server, TCP client (InitFileSets).
    std::function<void()> InitFileSets;
};
extern TPortViewHooks PortViewHooks;

class TDWPort : public TFileObject, public TChannelFilter
{
public:
    // Appends the interface to PortList; filter 50..999, off.
    TDWPort();
    // Removes the interface from PortList. Does not disconnect: callers
    // disconnect first.
    ~TDWPort() override;
    TDWPort(const TDWPort &) = delete;
    TDWPort &operator=(const TDWPort &) = delete;

    std::atomic<bool> Disabled{false};  // takes no part in connecting
    std::atomic<bool> Connected{false}; // open
    TPortBox *PortBox = nullptr;        // created and destroyed by the derived class
    std::atomic<bool> Monitor{false};   // shown by the traffic monitor
    TFLSet *FileSet = nullptr;          // section of the derived class
    // FilterActive, FilterLow, FilterHigh: TChannelFilter.

    // Excludes Send and Disconnect of this interface (see above).
    std::mutex LinkLock;

    // Derived Connect: return at once when Connected; else open, set
    // Connected from the outcome, and end with TDWPort::Connect(), the
    // common tail: on failure Disconnect (releasing what the attempt made),
    // then ShowStatus(Connected), then, during a connection test, one pass
    // of the event loop so the status mark is drawn.
    virtual void Connect();
    // Stop and join the connection thread(s), close the device or socket,
    // clear Connected. Does nothing on a closed interface.
    virtual void Disconnect() {}
    // Start the connection thread made by Connect.
    virtual void StartReceive() {}
    // The open link broke.
    virtual bool ConnectionLost() { return false; }
    // Send one command text when Connected. Transmit thread; never waits
    // for the peer (see the sending contract above).
    virtual void Send(std::string_view text) { (void)text; }
    // One-line description, e.g. "UDP 192.168.2.7 /15005".
    virtual std::string GetCaption() { return {}; }

    // Disconnect while holding LinkLock.
    void DisconnectLocked();

    void ShowStatus(bool ok);
    void HideStatus();
    // Creates the interface's tile on the interface page; called at the end
    // of every derived constructor.
    void AttachTile();

    // Accessors of the common section keys "disabled", "filterActive" and
    // "filterBounds" (X = FilterLow, Y = FilterHigh, stored unchanged).
    bool GetDisabled() const { return Disabled.load(); }
    void SetDisabled(bool b);
    bool GetFilterActive() const { return FilterActive.load(); }
    void SetFilterActive(bool b) { FilterActive.store(b); }
    int GetFilterLow() const { return FilterLow.load(); }
    void SetFilterLow(int v) { FilterLow.store(v); }
    int GetFilterHigh() const { return FilterHigh.load(); }
    void SetFilterHigh(int v) { FilterHigh.store(v); }

    // ---- Receiving (called on the interface's receiving thread) ----

    // Hands one complete frame (without a "/" prefix) to the hub with this
    // interface's filter; when monitored, also to the traffic monitor's
    // received list. Answers the processed flag.
    bool DeliverFrame(std::string_view frame, bool notify);
    // Traffic monitor hand-over, each only when Monitor is set.
    void MonitorChar(unsigned char c);
    void MonitorPacketEnd();
    void MonitorPortClosed();

    // Packet framing: scans one packet (a datagram, one chunk of a receive
    // call, the start of an HTTP response) by itself and delivers every
    // complete frame in it. Nothing is carried over to the next packet.
    // When monitored, every byte scanned goes to the monitor, followed by a
    // packet-end marker unless packetEnd is false.
    void ScanPacket(std::string_view packet, bool packetEnd = true);

    // ---- Class-wide operations ----

    static std::vector<TDWPort *> PortList;
    // Outcome of the last ConnectAll.
    static std::atomic<bool> PortsConnected;
    // A connection test runs.
    static std::atomic<bool> PortsTesting;

    // Opens the enabled interfaces in list order; once TerminationRequested
    // is set, none after it.
    static bool ConnectAll();
    static void DisconnectAll();
    static void StartReceiveAll();
    static bool CheckConnections();
    static bool AnyConnected();
    static void FreeAll();
    static void InitFileSets();
    // Monitor := (list position, counted from 1, = n); 0 clears every flag.
    static void SetMonitoredPort(int n);
    static void SendToAll(int channel, std::string_view text);
    static bool IsChannelRouted(int channel);
    static void HideStatusAll();
    static void TestConnections();

    // Receive framing: a control character c (below 32) is dropped unless it
    // is a carriage return, or a line feed not following a carriage return.
    static bool IsSkippedControl(unsigned char c, unsigned char previous);
    // Packet reader: the "#" at 1-based position pos of the packet starts a
    // frame that notifies its readers (first position, or no "/" before it).
    static bool IsCommandStart(std::string_view packet, int pos);

    // Makes the interface list the hub's (done by the first constructor).
    static void RegisterWithHub();
};

// Stream framing: cuts a byte stream into frames across any number of reads
// (serial line; TCP streams). One framer per connection, used by its
// receiving thread only. The byte before the first one counts as a blank.
class TStreamFramer
{
public:
    // port may be nullptr (frames then go to the hub without a filter and
    // nothing goes to the monitor).
    explicit TStreamFramer(TDWPort *port) : Port(port) {}

    // One byte read. When the port is monitored the byte goes to the
    // monitor as well (the reading thread does not hand it on itself).
    void Feed(unsigned char c);
    // Bytes of one read, in order.
    void Feed(std::string_view bytes)
    {
        for (unsigned char c : bytes)
            Feed(c);
    }
    // Forgets a partly collected frame (read error, hang-up): it is never
    // delivered. The next byte is taken as following a blank.
    void Reset();

    bool InFrame() const { return Collecting; }

private:
    void Store(unsigned char c);

    TDWPort *Port;
    char Buf[256];
    int Len = 0;
    bool Collecting = false;
    bool Notify = true;
    unsigned char Prev = ' ';
};
