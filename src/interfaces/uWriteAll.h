#pragma once
// The write loop shared by the serial line and the TCP socket: hands a text
// to a descriptor that does not block, in as many writes as it takes, until
// all of it is written or the write fails; and the bounded buffer of what a
// link's peer has not taken yet.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <sys/types.h>

// write(p, len) writes at most len bytes without blocking and answers the
// count, or -1 with errno set (EBADF when there is no descriptor). While the
// descriptor takes nothing (EAGAIN), waitRoom() waits for room: it answers 0
// to try again or the error code that ends the write. An interrupted write
// is tried again. Answers 0 when all was written, else the error code (EIO
// for a write that took nothing without an error).
template <class Write, class WaitRoom>
int WriteAll(std::string_view text, Write write, WaitRoom waitRoom)
{
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = write(p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int err = waitRoom();
            if (err != 0)
                return err;
            continue;
        }
        return n < 0 ? errno : EIO;
    }
    return 0;
}

// The outgoing bytes of one link (serial line, TCP connection) that its
// peer has not taken yet, bounded by Capacity. A text is taken whole or not
// at all, so a stream never carries part of a frame. Every write is one
// that does not block: a peer that stops reading costs the writer nothing
// but the texts that no longer fit.
//
// Threads: Push, Flush and Clear run under the link's lock (the transmit
// thread's send, the connection thread's drain); Pending and Stalled may be
// read from any thread.
class TOutBuffer
{
public:
    static constexpr std::size_t Capacity = 64 * 1024;
    // Full this long (a text did not fit, and the peer has not taken half of
    // the buffer since): the link counts as lost.
    static constexpr int StallLimitMs = 3000;

    enum class TPush {
        Taken,   // written or queued in full
        Dropped, // did not fit: nothing of it goes out
        Failed,  // the write failed (the error is in LastWriteError)
    };

    // write(p, len) as for WriteAll (does not block; -1 with errno EAGAIN
    // when the descriptor takes nothing now).
    template <class Write> TPush Push(std::string_view text, Write write)
    {
        if (FData.size() - FHead + text.size() > Capacity) {
            if (FFullSince.load(std::memory_order_relaxed) == 0)
                FFullSince.store(Now());
            return TPush::Dropped;
        }
        const bool empty = FData.size() == FHead;
        if (empty) {
            const ssize_t n = WriteSome(text, write);
            if (n < 0)
                return TPush::Failed;
            text.remove_prefix(static_cast<std::size_t>(n));
            if (text.empty())
                return TPush::Taken;
        }
        FData.append(text);
        FPending.store(FData.size() - FHead, std::memory_order_release);
        if (empty)
            return TPush::Taken;
        return Flush(write) == 0 ? TPush::Taken : TPush::Failed;
    }

    // Writes what the descriptor takes now. Answers 0, or the error of a
    // failing write (the waiting bytes are then discarded).
    template <class Write> int Flush(Write write)
    {
        if (FData.size() == FHead)
            return 0;
        const ssize_t n = WriteSome(std::string_view(FData).substr(FHead), write);
        if (n < 0)
            return FLastWriteError;
        if (n > 0) {
            FHead += static_cast<std::size_t>(n);
            if (FData.size() - FHead <= Capacity / 2)
                FFullSince.store(0); // the peer takes data again
            if (FHead == FData.size()) {
                FData.clear();
                FHead = 0;
            } else if (FHead >= Capacity / 2) {
                FData.erase(0, FHead);
                FHead = 0;
            }
        }
        FPending.store(FData.size() - FHead, std::memory_order_release);
        return 0;
    }

    void Clear()
    {
        FData.clear();
        FHead = 0;
        FPending.store(0, std::memory_order_release);
        FFullSince.store(0);
    }

    // Bytes waiting for the peer.
    std::size_t Pending() const { return FPending.load(std::memory_order_acquire); }
    // The buffer has stayed full for StallLimitMs.
    bool Stalled() const
    {
        const auto since = FFullSince.load();
        return since != 0 && std::chrono::steady_clock::duration(Now() - since) >=
                                 std::chrono::milliseconds(StallLimitMs);
    }
    int LastWriteError() const { return FLastWriteError; }

private:
    // Bytes written of text (0 when the descriptor takes nothing now), or
    // -1 after a failing write, which discards what waits.
    template <class Write> ssize_t WriteSome(std::string_view text, Write write)
    {
        std::size_t done = 0;
        const int err = WriteAll(
            text,
            [&](const char *p, std::size_t len) {
                const ssize_t n = write(p, len);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
                return n;
            },
            [] { return EAGAIN; });
        if (err == 0 || err == EAGAIN)
            return static_cast<ssize_t>(done);
        FLastWriteError = err;
        Clear();
        return -1;
    }
    static std::chrono::steady_clock::rep Now()
    {
        return std::chrono::steady_clock::now().time_since_epoch().count();
    }

    std::string FData;
    std::size_t FHead = 0; // FData before FHead has been written
    std::atomic<std::size_t> FPending{0};
    // When a text first found the buffer full (0: it is not full).
    std::atomic<std::chrono::steady_clock::rep> FFullSince{0};
    int FLastWriteError = 0;
};
