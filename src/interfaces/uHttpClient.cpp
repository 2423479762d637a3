#include "interfaces/uHttpClient.h"

#include "core/uHubHooks.h"
#include "core/uNumText.h"
#include "interfaces/uSockets.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>

namespace
{

// The longest wait for the request's sockets before the abort marks are
// looked at again.
constexpr int PollMs = 100;

void GlobalCurlInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// Keeps the first MaxBodyKept bytes; the rest is read and dropped so the
// connection stays usable for the next request.
size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *body = static_cast<std::string *>(user);
    const size_t n = size * count;
    if (body->size() < THttpClient::MaxBodyKept)
        body->append(data, std::min(n, THttpClient::MaxBodyKept - body->size()));
    return n;
}

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The host (punycode for a name in other letters, as curl connects to it)
// and the port (the scheme's when none is given) of a url; false when the
// url cannot be parsed.
bool HostAndPort(const std::string &url, std::string &host, std::string &port)
{
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char *h = nullptr;
    char *p = nullptr;
    const bool ok = curl_url_get(u.get(), CURLUPART_HOST, &h, CURLU_PUNYCODE) == CURLUE_OK &&
                    curl_url_get(u.get(), CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok) {
        host = h;
        port = p;
    }
    curl_free(h);
    curl_free(p);
    return ok && !host.empty();
}

// Names curl answers itself, with both loopback addresses: "localhost" and
// the names under it.
bool IsLocalHostName(std::string_view host)
{
    constexpr std::string_view local = "localhost";
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == local ||
           (lower.size() > local.size() + 1 &&
            lower.compare(lower.size() - local.size() - 1, std::string::npos, ".localhost") == 0);
}

// The addresses as curl takes them in a list: IPv6 in brackets.
std::vector<std::string> AddressTexts(const std::vector<TNetAddress> &addresses)
{
    std::vector<std::string> texts;
    for (const TNetAddress &a : addresses) {
        const std::string text = AddressToStr(a);
        texts.push_back(a.Any.sa_family == AF_INET6 ? '[' + text + ']' : text);
    }
    return texts;
}

bool IsTrimmed(unsigned char c)
{
    return c <= ' ' || c == 127;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::string TrimUrl(std::string_view url)
{
    std::size_t b = 0, e = url.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(url[b])))
        ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(url[e - 1])))
        --e;
    return std::string(url.substr(b, e - b));
}

namespace
{

// Where the credentials of a url lie: the text between Start and At (the
// "@"), when Found.
struct TUserInfo {
    bool Found = false;
    std::size_t Start = 0, At = 0;
    std::string_view Text;
};

TUserInfo FindUserInfo(std::string_view url)
{
    TUserInfo u;
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string_view::npos || at < start || at >= end)
        return u;
    u.Found = true;
    u.Start = start;
    u.At = at;
    u.Text = url.substr(start, at - start);
    return u;
}

std::string PercentDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexDigitValue(s[i + 1]), lo = HexDigitValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace

std::string MaskUrlCredentials(std::string_view url)
{
    const TUserInfo u = FindUserInfo(url);
    if (!u.Found)
        return std::string(url);
    const std::string_view user = u.Text.substr(0, u.Text.find(':'));
    return std::string(url.substr(0, u.Start)) + std::string(user) + ":***" +
           std::string(url.substr(u.At));
}

std::string SplitUrlCredentials(std::string_view url, std::string &user, std::string &password)
{
    user.clear();
    password.clear();
    const TUserInfo u = FindUserInfo(url);
    if (!u.Found)
        return std::string(url);
    const std::size_t colon = u.Text.find(':');
    user = PercentDecode(u.Text.substr(0, colon));
    if (colon != std::string_view::npos)
        password = PercentDecode(u.Text.substr(colon + 1));
    return std::string(url.substr(0, u.Start)) + std::string(url.substr(u.At + 1));
}

std::string UnmaskUrlCredentials(std::string_view edited, std::string_view stored)
{
    if (edited == MaskUrlCredentials(stored))
        return std::string(stored);
    const TUserInfo e = FindUserInfo(edited);
    const TUserInfo s = FindUserInfo(stored);
    if (!e.Found || !s.Found)
        return std::string(edited);
    const std::string_view user = s.Text.substr(0, s.Text.find(':'));
    if (e.Text != std::string(user) + ":***")
        return std::string(edited);
    return std::string(edited.substr(0, e.Start)) + std::string(s.Text) +
           std::string(edited.substr(e.At));
}

THttpClient::THttpClient()
{
    GlobalCurlInit();
    FMulti = curl_multi_init();
    FEasy = curl_easy_init();
    if (!FEasy)
        return;
    curl_easy_setopt(FEasy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(FEasy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(FEasy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(FEasy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(FEasy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(FEasy, CURLOPT_WRITEFUNCTION, &WriteBody);
    // Names are looked up by PrepareAddresses, never by curl; a proxy named in
    // the environment would be looked up by curl.
    curl_easy_setopt(FEasy, CURLOPT_RESOLVER_START_FUNCTION, &THttpClient::ResolverStart);
    curl_easy_setopt(FEasy, CURLOPT_RESOLVER_START_DATA, this);
    curl_easy_setopt(FEasy, CURLOPT_PROXY, "");
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: text/plain");
    headers = curl_slist_append(headers, "Expect:");
    FHeaders = headers;
    curl_easy_setopt(FEasy, CURLOPT_HTTPHEADER, headers);
}

THttpClient::~THttpClient()
{
    if (FEasy)
        curl_easy_cleanup(FEasy);
    if (FMulti)
        curl_multi_cleanup(FMulti);
    curl_slist_free_all(static_cast<curl_slist *>(FHeaders));
    curl_slist_free_all(static_cast<curl_slist *>(FResolve));
}

void THttpClient::SetCredentials(const std::string &user, const std::string &password)
{
    FUser = user;
    FPassword = password;
}

bool THttpClient::Get(const std::string &url, std::string &body)
{
    return Perform(url, true, {}, body);
}

bool THttpClient::Post(const std::string &url, std::string_view request, std::string &body)
{
    return Perform(url, false, request, body);
}

void THttpClient::Abort(std::uint64_t id)
{
    FAbortId.store(id, std::memory_order_release);
    if (FMulti)
        curl_multi_wakeup(FMulti);
}

void THttpClient::AbortAll()
{
    FAbortAll.store(true, std::memory_order_release);
    if (FMulti)
        curl_multi_wakeup(FMulti);
}

std::string THttpClient::EffectiveUrl(std::string_view url)
{
    std::string u = TrimUrl(url);
    if (!u.empty() && u.find("://") == std::string::npos)
        u.insert(0, "http://");
    return u;
}

bool THttpClient::IsHttpUrl(std::string_view url)
{
    return StartsWithNoCase(url, "http://");
}

int THttpClient::ResolverStart(void *, void *, void *client)
{
    return static_cast<THttpClient *>(client)->FLiteralHost ? 0 : 1;
}

bool THttpClient::Aborted(std::uint64_t id) const
{
    return FAbortAll.load(std::memory_order_acquire) ||
           FAbortId.load(std::memory_order_acquire) == id;
}

bool THttpClient::PinAddressesInCurl(std::vector<std::string> addresses)
{
    if (addresses == FAddresses && FResolve != nullptr)
        return true;
    std::string list;
    for (const std::string &a : addresses)
        list += (list.empty() ? "" : ",") + a;
    // curl takes the list into its name cache at the next transfer's start
    // and never lets it expire; the entry it had for the host goes first.
    curl_slist *entries = curl_slist_append(nullptr, ('-' + FHostPort).c_str());
    curl_slist *more =
        entries ? curl_slist_append(entries, (FHostPort + ':' + list).c_str()) : nullptr;
    if (more == nullptr) {
        curl_slist_free_all(entries);
        return false;
    }
    curl_easy_setopt(FEasy, CURLOPT_RESOLVE, more);
    curl_slist_free_all(static_cast<curl_slist *>(FResolve));
    FResolve = more;
    FAddresses = std::move(addresses);
    return true;
}

bool THttpClient::PrepareAddresses(const std::string &url, std::uint64_t id)
{
    std::string host, port;
    if (!HostAndPort(url, host, port))
        return false;
    FLiteralHost = host.front() == '[';
    if (FLiteralHost)
        return true;
    if (host + ':' + port != FHostPort)
        TakeNewHost(host + ':' + port);
    if (FAddresses.empty())
        return WaitForFirstAddresses(host, port, id);
    if (!FFixed)
        RefreshAddressesInBackground(host, port);
    return true;
}

void THttpClient::TakeNewHost(std::string hostPort)
{
    // Nothing of the last host's addresses holds.
    FHostPort = std::move(hostPort);
    FAddresses.clear();
    FRefresh.reset();
    FFixed = false;
}

bool THttpClient::WaitForFirstAddresses(const std::string &host, const std::string &port,
                                        std::uint64_t id)
{
    const std::int64_t now = NowMs();
    std::vector<std::string> found;
    FFixed = IsLocalHostName(host);
    if (FFixed) {
        found = {"127.0.0.1", "[::1]"};
    } else {
        // Off this thread; on the GUI thread in slices with an event pass
        // after each. A wait given up leaves the lookup to finish alone.
        std::vector<TNetAddress> addresses;
        if (ResolveAllAddresses(host, port, addresses, [this, id] { return Aborted(id); }) != 0)
            return false;
        found = AddressTexts(addresses);
        // A dotted address is one already.
        FFixed = found.size() == 1 && found.front() == host;
    }
    FAnsweredAtMs = now;
    FLastFailed = false;
    return PinAddressesInCurl(std::move(found));
}

void THttpClient::RefreshAddressesInBackground(const std::string &host, const std::string &port)
{
    // The request goes on with the known addresses; a new lookup runs in the
    // background once they are old or a failed one's pause is over.
    const std::int64_t now = NowMs();
    TakeRefreshAnswer(now);
    const bool due =
        FLastFailed ? now - FFailedAtMs >= NameRetryMs : now - FAnsweredAtMs >= NameKeptMs;
    if (FRefresh || !due)
        return;
    FRefresh = TNameLookup::Start(host, port, AF_UNSPEC, 0, SOCK_STREAM);
    if (!FRefresh) {
        FLastFailed = true;
        FFailedAtMs = now;
    }
}

void THttpClient::TakeRefreshAnswer(std::int64_t nowMs)
{
    if (!FRefresh || !FRefresh->WaitFor(0))
        return;
    const std::vector<std::string> found =
        FRefresh->Error() == 0 ? AddressTexts(FRefresh->Addresses()) : std::vector<std::string>();
    FRefresh.reset();
    // A failed lookup leaves the addresses in use, as does a list curl
    // cannot be given.
    FLastFailed = found.empty() || !PinAddressesInCurl(found);
    (FLastFailed ? FFailedAtMs : FAnsweredAtMs) = nowMs;
}

bool THttpClient::Perform(const std::string &url, bool get, std::string_view request,
                          std::string &body)
{
    const std::uint64_t id = ++FLastId;
    body.clear();
    if (!FEasy || !FMulti || !IsHttpUrl(url) || !PrepareAddresses(url, id))
        return false;

    // Clear what the previous request set.
    curl_easy_setopt(FEasy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(FEasy, CURLOPT_WRITEDATA, &body);
    if (FUser.empty()) {
        curl_easy_setopt(FEasy, CURLOPT_HTTPAUTH, CURLAUTH_NONE);
        curl_easy_setopt(FEasy, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(FEasy, CURLOPT_PASSWORD, nullptr);
    } else {
        curl_easy_setopt(FEasy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(FEasy, CURLOPT_USERNAME, FUser.c_str());
        curl_easy_setopt(FEasy, CURLOPT_PASSWORD, FPassword.c_str());
    }
    if (get) {
        curl_easy_setopt(FEasy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(FEasy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.size()));
        curl_easy_setopt(FEasy, CURLOPT_COPYPOSTFIELDS, std::string(request).c_str());
    }

    if (curl_multi_add_handle(FMulti, FEasy) != CURLM_OK)
        return false;
    bool done = false;
    bool ok = false;
    while (!done) {
        if (Aborted(id))
            break;
        int running = 0;
        if (curl_multi_perform(FMulti, &running) != CURLM_OK)
            break;
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(FMulti, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == FEasy) {
                done = true;
                ok = msg->data.result == CURLE_OK;
            }
        }
        if (done || running == 0)
            break;
        // The probe on the GUI thread waits in slices with an event pass
        // after each and is given up once the program is ending.
        if (curl_multi_poll(FMulti, nullptr, 0, HubWaitSlice(PollMs), nullptr) != CURLM_OK ||
            !HubWaitGoesOn())
            break;
    }
    curl_multi_remove_handle(FMulti, FEasy);
    return ok;
}
