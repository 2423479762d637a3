#pragma once
// A small HTTP client on libcurl for the URL interface: one handle reused
// for every request, so consecutive requests share one kept-alive
// connection. Plain http only; redirects are not followed, and no proxy is
// used.
//
// Names: curl never looks a host name up itself. The URL's host is looked up
// for its IPv6 and IPv4 addresses on a lookup thread of its own
// (ResolveAllAddresses, TNameLookup in uSockets), and curl is handed every
// address (CURLOPT_RESOLVE), so it tries the next when one refuses; curl's
// resolver start is refused, so a name curl was not given fails the request
// instead of starting curl's resolver thread, which curl would wait for when
// a transfer ends. What curl's own lookup gave is kept:
// - a request on curl's open connection needs no address at all;
// - the first request waits for the lookup (the probe: given up as its wait
//   for the server is, on an abort or the program's end; the lookup then
//   runs on alone and nothing waits for it);
// - once addresses are known, no request waits for a name again: after
//   NameKeptMs (as long as curl's name cache kept an answer) the name is
//   looked up anew in the background, and its answer is taken by the first
//   request after it is in. A lookup that fails or never ends leaves the
//   last addresses in use; a failed one is asked again after NameRetryMs at
//   the earliest, one lookup at a time;
// - "localhost" and names ending in ".localhost" are 127.0.0.1 and ::1,
//   without a lookup;
// - a literal address needs no lookup: a dotted one is handed over as it
//   stands, a bracketed IPv6 one is left to curl, which parses it.
//
// Threads: Get and Post run on one thread at a time (the GUI thread for the
// probe before the URL thread starts, the URL thread afterwards); that
// thread alone touches the curl handles, the request settings, the
// addresses it handed curl, the background lookup's share, NameKeptMs and
// NameRetryMs. The background lookup's thread touches nothing but its
// TNameLookup job. Abort and AbortAll may be called from any thread: they
// only set atomics and wake the request's wait (curl_multi_wakeup is safe
// from any thread). The probe on the GUI thread waits, for the name and
// for the server, in slices with an event pass after each (HubWaitSlice in
// core/uHubHooks.h) and ends, failed, once the program is ending.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TNameLookup;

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
    // How long after a failed lookup the name is asked again, in ms.
    static constexpr int DefaultNameRetryMs = 10000;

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

    // How long the addresses of a name are used before a request starts
    // looking it up again in the background (request thread; 0: each
    // request starts a lookup when none runs).
    int NameKeptMs = DefaultNameKeptMs;
    // How long after a failed lookup a request starts the next one
    // (request thread).
    int NameRetryMs = DefaultNameRetryMs;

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
    // Sees that curl has addresses of the url's host for request id: a
    // literal IPv6 host needs none; a new host forgets the last one's; the
    // first addresses of a host are waited for, later ones refreshed in the
    // background. False when there are none or the wait was given up.
    bool PrepareAddresses(const std::string &url, std::uint64_t id);
    // The requests go to another host or port ("host:port") than before:
    // nothing of the last one's addresses holds.
    void TakeNewHost(std::string hostPort);
    // The first addresses of the host: both loopback ones for localhost, or
    // those of a lookup the request waits for (given up as the request is).
    // False when there are none or the wait was given up.
    bool WaitForFirstAddresses(const std::string &host, const std::string &port, std::uint64_t id);
    // Addresses are known and not fixed: takes the answer of the background
    // lookup once it is in, and starts the next lookup when the addresses
    // are old or a failed lookup's pause is over. Never waits.
    void RefreshAddressesInBackground(const std::string &host, const std::string &port);
    // Takes the answer of the background lookup once it is in (nowMs: the
    // time now).
    void TakeRefreshAnswer(std::int64_t nowMs);
    // Pins the current host (FHostPort) to addresses ("127.0.0.1",
    // "[::1]") in curl's name cache, so curl connects to them in order and
    // looks nothing up; false when curl's list cannot be made.
    bool PinAddressesInCurl(std::vector<std::string> addresses);

    CURLM *FMulti = nullptr;
    CURL *FEasy = nullptr;
    void *FHeaders = nullptr; // curl_slist of the request headers
    void *FResolve = nullptr; // curl_slist: "host:port:address,..." handed to curl
    // The host and port ("host:port") the addresses below are of; empty:
    // none.
    std::string FHostPort;
    std::vector<std::string> FAddresses; // as pinned in curl; empty: none
    // The addresses are fixed (a literal, localhost): never looked up again.
    bool FFixed = false;
    // When the addresses in use were looked up, and when the last lookup
    // failed, when it did (FLastFailed).
    std::int64_t FAnsweredAtMs = 0;
    std::int64_t FFailedAtMs = 0;
    bool FLastFailed = false;
    // The background lookup, while it runs (null: none).
    std::shared_ptr<TNameLookup> FRefresh;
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
