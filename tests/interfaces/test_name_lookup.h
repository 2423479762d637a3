#pragma once
// A name server as the tests need it, put in place of the system's lookup
// (NameLookup) while an object of this class lives: the first FailingCalls
// lookups fail at once (the name is unknown), the next AnsweringCalls answer
// with the name's addresses (127.0.0.1 unless others are given; those of the
// family asked for), every later one is held (a name server that never
// answers) until the object goes, or at the latest until HoldLimitMs, a hang
// limit. FailFromNow makes every later lookup fail at once. Literal
// addresses never reach it.
// Lookups run on threads of their own; the counters are read by the test.

#include <chrono>
#include <condition_variable>
#include <mutex>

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
    {
        std::lock_guard<std::mutex> g(M);
        FailingCalls = failingCalls;
        AnsweringCalls = answeringCalls;
        Addresses = std::move(addresses);
        Asked = 0;
        Returned = 0;
        NameLookup.store(&Lookup);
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
            std::lock_guard<std::mutex> g(M);
            Released = ++Generation;
        }
        Cv.notify_all();
    }
    // The next calls lookups answer with the addresses given.
    void Answer(int calls, std::vector<std::string> addresses)
    {
        std::lock_guard<std::mutex> g(M);
        AnsweringCalls = calls;
        Addresses = std::move(addresses);
    }
    // Every lookup from now on fails at once (the name server now says the
    // name is unknown); held ones stay held.
    void FailFromNow()
    {
        std::lock_guard<std::mutex> g(M);
        FailingCalls = 1 << 30;
    }
    // Lookups asked for, and lookups that returned to their thread.
    int AskedCount()
    {
        std::lock_guard<std::mutex> g(M);
        return Asked;
    }
    int ReturnedCount()
    {
        std::lock_guard<std::mutex> g(M);
        return Returned;
    }

private:
    static int Lookup(const std::string &, const std::string &port, int family, int, int,
                      std::vector<TNetAddress> &out)
    {
        out.clear();
        std::unique_lock<std::mutex> lk(M);
        ++Asked;
        if (FailingCalls > 0) {
            --FailingCalls;
            ++Returned;
            return EADDRNOTAVAIL;
        }
        if (AnsweringCalls > 0) {
            --AnsweringCalls;
            ++Returned;
            const auto portNumber =
                htons(static_cast<std::uint16_t>(std::stoi(port.empty() ? "0" : port)));
            for (const std::string &text : Addresses) {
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
        const int generation = Generation;
        Cv.wait_for(lk, std::chrono::milliseconds(HoldLimitMs),
                    [generation] { return Released > generation; });
        ++Returned;
        return EAGAIN;
    }

    static inline std::mutex M; // guards everything below
    static inline std::condition_variable Cv;
    static inline int FailingCalls = 0;
    static inline int AnsweringCalls = 0;
    static inline std::vector<std::string> Addresses;
    static inline int Asked = 0;
    static inline int Returned = 0;
    // A held lookup ends once Released passes the generation it began in.
    static inline int Generation = 0;
    static inline int Released = 0;
};
