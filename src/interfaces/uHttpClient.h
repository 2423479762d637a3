#pragma once
// A small HTTP client on libcurl for the URL interface: one handle reused
// for every request, so consecutive requests share one kept-alive
// connection. Plain http only; redirects are not followed, and no proxy is
// used.
//
// Names: curl never looks a host name up itself. A request first looks the
// URL's host up on a lookup thread of its own (ResolveIPv4, TNameLookup in
// uSockets) and hands curl the address (CURLOPT_RESOLVE); curl's resolver
// start is refused, so a name curl was not given fails the request instead
// of starting curl's resolver thread, which curl would wait for when a
// transfer ends. The request's wait for the lookup is given up as its wait
// for the server is (an abort, the program's end); the lookup then runs on
// alone and nothing waits for it. An address is used for NameKeptMs, as long
// as curl's own name cache would keep it, then the name is looked up again.
// A literal address needs no lookup: a dotted one is handed over as it
// stands, a bracketed IPv6 one is left to curl, which parses it.
//
// Threads: Get and Post run on one thread at a time (the GUI thread for the
// probe before the URL thread starts, the URL thread afterwards); that
// thread alone touches the curl handles, the request settings, the address
// it handed curl and NameKeptMs. Abort and AbortAll may be called from any
// thread: they only set atomics and wake the request's wait
// (curl_multi_wakeup is safe from any thread). The probe on the GUI thread
// waits, for the name and for the server, in slices with an event pass after
// each (HubWaitSlice in core/uHubHooks.h) and ends, failed, once the program
// is ending.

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
    // How long a looked-up address is used, in ms: curl's own name cache
    // keeps an answer as long.
    static constexpr int DefaultNameKeptMs = 60000;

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

    // How long the address of a name is used before the next request looks
    // it up again (request thread; 0: every request looks it up).
    int NameKeptMs = DefaultNameKeptMs;

    // The url to request for a user's text: trimmed, "http://" added when
    // it names no scheme. Empty when the text is empty.
    static std::string EffectiveUrl(std::string_view url);
    // The url uses plain http (case ignored).
    static bool IsHttpUrl(std::string_view url);

private:
    bool Perform(const std::string &url, bool get, std::string_view request, std::string &body);
    // curl is about to look a name up: refused unless the host is a literal.
    static int ResolverStart(void *resolverState, void *reserved, void *client);
    // Request id has been aborted (or all are).
    bool Aborted(std::uint64_t id) const;
    // Hands curl the address of the url's host (looked up unless it was
    // within NameKeptMs); false when there is none or the wait was given up.
    bool GiveAddress(const std::string &url, std::uint64_t id);

    CURLM *FMulti = nullptr;
    CURL *FEasy = nullptr;
    void *FHeaders = nullptr; // curl_slist of the request headers
    void *FResolve = nullptr; // curl_slist: "host:port:address" handed to curl
    std::string FGivenUrl;    // the url whose host that address is, empty: none
    std::int64_t FGivenAtMs = 0;
    // The request's host is an IPv6 literal: curl's resolver start, which
    // turns it into an address without a lookup, is let through.
    bool FLiteralHost = false;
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
