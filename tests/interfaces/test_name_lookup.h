#pragma once
// A name server as the tests need it, put in place of the system's lookup
// (NameLookup) while an object of this class lives: the first FailingCalls
// lookups fail at once (the name is unknown), the next AnsweringCalls answer
// with the name's addresses (127.0.0.1 unless others are given; those of the
// family asked for), every later one is held (a name server that never
// answers) until the object goes, or at the latest until HoldLimitMs, a hang
// limit. FailFromNow makes every later lookup fail at once. Literal
// addresses never reach it.
//
// Lookups run on threads of their own; the counters are read by the test.
// Each object counts only its own lookups: the lookup function put in place
// is one of its own (a slot of Slots), taken when a lookup starts, so a
// lookup of an object that is gone (held until its end, or started just
// before) never counts for the object of a later test. A lookup whose object
// is gone before its thread runs fails at once and counts nowhere.

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/uSockets.h"

class TSilentNames
{
public:
    static constexpr int HoldLimitMs = 60000;

    explicit TSilentNames(int failingCalls = 0, int answeringCalls = 0,
                          std::vector<std::string> addresses = {"127.0.0.1"})
        : FState(std::make_shared<TState>())
    {
        FState->FailingCalls = failingCalls;
        FState->AnsweringCalls = answeringCalls;
        FState->Addresses = std::move(addresses);
        NameLookup.store(LookupOfSlot(TakeSlot(FState)));
    }
    ~TSilentNames()
    {
        NameLookup.store(&SystemNameLookup);
        Release();
    }
    TSilentNames(const TSilentNames &) = delete;
    TSilentNames &operator=(const TSilentNames &) = delete;

    // Lets the held lookups end (failed, as after the resolver's timeout).
    void Release()
    {
        {
            std::lock_guard<std::mutex> g(FState->M);
            FState->Released = ++FState->Generation;
        }
        FState->Cv.notify_all();
    }
    // The next calls lookups answer with the addresses given.
    void Answer(int calls, std::vector<std::string> addresses)
    {
        std::lock_guard<std::mutex> g(FState->M);
        FState->AnsweringCalls = calls;
        FState->Addresses = std::move(addresses);
    }
    // Every lookup from now on fails at once (the name server now says the
    // name is unknown); held ones stay held.
    void FailFromNow()
    {
        std::lock_guard<std::mutex> g(FState->M);
        FState->FailingCalls = 1 << 30;
    }
    // Lookups asked for, and lookups that returned to their thread.
    int AskedCount()
    {
        std::lock_guard<std::mutex> g(FState->M);
        return FState->Asked;
    }
    int ReturnedCount()
    {
        std::lock_guard<std::mutex> g(FState->M);
        return FState->Returned;
    }

private:
    struct TState {
        std::mutex M; // guards everything below
        std::condition_variable Cv;
        int FailingCalls = 0;
        int AnsweringCalls = 0;
        std::vector<std::string> Addresses;
        int Asked = 0;
        int Returned = 0;
        // A held lookup ends once Released passes the generation it began
        // in.
        int Generation = 0;
        int Released = 0;
    };

    static constexpr std::size_t Slots = 64;

    static std::size_t TakeSlot(const std::shared_ptr<TState> &state)
    {
        std::lock_guard<std::mutex> g(SlotsM);
        const std::size_t slot = NextSlot;
        NextSlot = (NextSlot + 1) % Slots;
        SlotStates[slot] = state;
        return slot;
    }

    template <std::size_t Slot>
    static int LookupIn(const std::string &host, const std::string &port, int family, int aiFlags,
                        int sockType, std::vector<TNetAddress> &out)
    {
        std::shared_ptr<TState> state;
        {
            std::lock_guard<std::mutex> g(SlotsM);
            state = SlotStates[Slot].lock();
        }
        if (!state) {
            out.clear();
            return EADDRNOTAVAIL;
        }
        return Lookup(*state, host, port, family, aiFlags, sockType, out);
    }

    static TNameLookupFn LookupOfSlot(std::size_t slot)
    {
        return []<std::size_t... I>(std::size_t s, std::index_sequence<I...>)
        {
            static constexpr std::array<TNameLookupFn, Slots> lookups = {&LookupIn<I>...};
            return lookups[s];
        }
        (slot, std::make_index_sequence<Slots>{});
    }

    static int Lookup(TState &s, const std::string &, const std::string &port, int family, int, int,
                      std::vector<TNetAddress> &out)
    {
        out.clear();
        std::unique_lock<std::mutex> lk(s.M);
        ++s.Asked;
        if (s.FailingCalls > 0) {
            --s.FailingCalls;
            ++s.Returned;
            return EADDRNOTAVAIL;
        }
        if (s.AnsweringCalls > 0) {
            --s.AnsweringCalls;
            ++s.Returned;
            const auto portNumber =
                htons(static_cast<std::uint16_t>(std::stoi(port.empty() ? "0" : port)));
            for (const std::string &text : s.Addresses) {
                TNetAddress a{};
                std::memset(&a, 0, sizeof(a));
                if (family != AF_INET6 && inet_pton(AF_INET, text.c_str(), &a.V4.sin_addr) == 1) {
                    a.V4.sin_family = AF_INET;
                    a.V4.sin_port = portNumber;
                } else if (family != AF_INET &&
                           inet_pton(AF_INET6, text.c_str(), &a.V6.sin6_addr) == 1) {
                    a.V6.sin6_family = AF_INET6;
                    a.V6.sin6_port = portNumber;
                } else {
                    continue;
                }
                out.push_back(a);
            }
            return out.empty() ? EADDRNOTAVAIL : 0;
        }
        const int generation = s.Generation;
        s.Cv.wait_for(lk, std::chrono::milliseconds(HoldLimitMs),
                      [&s, generation] { return s.Released > generation; });
        ++s.Returned;
        return EAGAIN;
    }

    // The object's counters and answers, shared with its lookups that still
    // run.
    std::shared_ptr<TState> FState;

    static inline std::mutex SlotsM; // guards the two below
    static inline std::array<std::weak_ptr<TState>, Slots> SlotStates;
    static inline std::size_t NextSlot = 0;
};
