#pragma once
// A small HTTP client on libcurl for the URL interface: one handle reused
// for every request, so consecutive requests share one kept-alive
// connection. Plain http only; redirects are not followed.
//
// Threads: Get and Post run on one thread at a time (the GUI thread for the
// probe before the URL thread starts, the URL thread afterwards); that
// thread alone touches the curl handles and the request settings. Abort and
// AbortAll may be called from any thread: they only set atomics and wake
// the request's wait (curl_multi_wakeup is safe from any thread). The probe
// on the GUI thread waits in slices with an event pass after each
// (HubWaitSlice in core/uHubHooks.h) and ends, failed, once the program is
// ending.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

typedef void CURL;
typedef void CURLM;

class THttpClient
{
public:
    // At most this many bytes of a response body are kept.
    static constexpr std::size_t MaxBodyKept = 256;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // Basic authentication is sent when user is not empty.
    void SetCredentials(const std::string &user, const std::string &password);

    // GET (body empty, get true) or POST with the body. Answers true when a
    // response arrived, whatever its status; body receives the first
    // MaxBodyKept bytes of the response body.
    [[nodiscard]] bool Get(const std::string &url, std::string &body);
    [[nodiscard]] bool Post(const std::string &url, std::string_view request, std::string &body);

    // The id the next request will get (request thread): the watchdog is
    // armed with it, so its abort can reach no other request.
    std::uint64_t NextRequestId() const { return FLastId + 1; }

    // Any thread: ends request id when it runs now (or later: it ends at
    // once when it starts).
    void Abort(std::uint64_t id);
    // Any thread: ends the running request and every later one.
    void AbortAll();

    // The url to request for a user's text: trimmed, "http://" added when
    // it names no scheme. Empty when the text is empty.
    static std::string EffectiveUrl(std::string_view url);
    // The url uses plain http (case ignored).
    static bool IsHttpUrl(std::string_view url);

private:
    bool Perform(const std::string &url, bool get, std::string_view request, std::string &body);

    CURLM *FMulti = nullptr;
    CURL *FEasy = nullptr;
    void *FHeaders = nullptr; // curl_slist of the request headers
    std::string FUser, FPassword;
    std::uint64_t FLastId = 0; // request thread only
    std::atomic<std::uint64_t> FAbortId{0};
    std::atomic<bool> FAbortAll{false};
};

// Removes leading and trailing blanks and control characters.
std::string TrimUrl(std::string_view url);

// A url with the password (and user) written in it hidden: "user:***@".
std::string MaskUrlCredentials(std::string_view url);

// The url without the credentials written in it ("user:pw@"); user and
// password receive them, percent-decoded (both empty when there are none).
std::string SplitUrlCredentials(std::string_view url, std::string &user, std::string &password);

// The url a user finished editing when it was shown masked: where its
// credentials still read "user:***" and the stored url has that user, the
// stored password is put back in place of the mask.
std::string UnmaskUrlCredentials(std::string_view edited, std::string_view stored);
