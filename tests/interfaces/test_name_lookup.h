#pragma once
// A name server as the tests need it, put in place of the system's lookup
// (NameLookup) while an object of this class lives: the first FailingCalls
// lookups fail at once (the name is unknown), the next AnsweringCalls answer
// 127.0.0.1 (the name is known), every later one is held (a name server that
// never answers) until the object goes, or at the latest until HoldLimitMs,
// a hang limit. Dotted addresses never reach it.
// Lookups run on threads of their own; the counters are read by the test.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/uSockets.h"

class TSilentNames
{
public:
    static constexpr int HoldLimitMs = 60000;

    explicit TSilentNames(int failingCalls = 0, int answeringCalls = 0)
    {
        std::lock_guard<std::mutex> g(M);
        FailingCalls = failingCalls;
        AnsweringCalls = answeringCalls;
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
    static int Lookup(const std::string &, const std::string &port, int, int,
                      std::vector<sockaddr_in> &out)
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
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port.empty() ? "0" : port)));
            out.push_back(a);
            return 0;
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
    static inline int Asked = 0;
    static inline int Returned = 0;
    // A held lookup ends once Released passes the generation it began in.
    static inline int Generation = 0;
    static inline int Released = 0;
};
