#include "test_http_server.h"
#include "test_loopback.h"
#include "test_name_lookup.h"
#include "test_project_round_trip.h"
#include "test_sockets_hub.h"

#include "core/uTickCounter.h"
#include "interfaces/uHttpClient.h"
#include "interfaces/uURLPort.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

class UrlPortTest : public HubTest
{
protected:
    TestHttpServer Server;
    TURLPort *Port = nullptr;
    std::mutex ConsoleM;
    std::vector<std::string> Console;

    void SetUp() override
    {
        HubTest::SetUp();
        HubHooks.ConsolePut = [this](std::string_view text) {
            std::lock_guard<std::mutex> g(ConsoleM);
            Console.emplace_back(text);
            return true;
        };
        Port = TURLPort::PortCreate();
        Port->Url = Server.Url();
    }
    void TearDown() override
    {
        HubTest::TearDown();
        Server.Stop();
    }
    std::vector<std::string> ConsoleCopy()
    {
        std::lock_guard<std::mutex> g(ConsoleM);
        return Console;
    }
};

} // namespace

TEST_F(UrlPortTest, ProbesThenPostsEachFrameWithBasicAuthOnOneConnection)
{
    Server.SetHandler([](const TestHttpServer::Request &r) {
        TestHttpServer::Response resp;
        if (r.Body == "#60F1;")
            resp.Body = "#0SOK;";
        else if (r.Body == "#61F1;")
            resp.Body = "#5F3;";
        else if (r.Body == "#62F1;")
            resp.Body = "xx#5F1;#6F2;";
        return resp;
    });
    Port->Url = "  " + Server.Url() + "\t ";
    Port->Username = "user";
    Port->Passwort = "pw";
    TestReader &r6 = Reader(6);
    ConnectHub(Port);
    EXPECT_EQ(Port->Url, Server.Url()); // trimmed at connect

    ASSERT_TRUE(Terminal.SendCommand(60, "#60F1;"));
    ASSERT_TRUE(Terminal.SendCommand(61, "#61F1;"));
    ASSERT_TRUE(Terminal.SendCommand(62, "#62F1;"));
    ASSERT_TRUE(WaitUntil([&] { return r6.Count == 1; }));
    EXPECT_EQ(ConsoleCopy(), std::vector<std::string>{"SOK"});
    EXPECT_EQ(StoredValue(5), 1);
    EXPECT_EQ(r6.ValuesCopy(), std::vector<double>{2});

    const auto reqs = Server.Requests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].Method, "GET");
    EXPECT_EQ(reqs[0].Path, "/dw");
    const char *bodies[] = {"#60F1;", "#61F1;", "#62F1;"};
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(reqs[i].Method, "POST");
        EXPECT_EQ(reqs[i].Body, bodies[i - 1]);
    }
    for (const auto &r : reqs)
        EXPECT_EQ(r.Authorization, "Basic dXNlcjpwdw==");
    EXPECT_EQ(Server.Connections(), 1); // one kept-alive connection
    EXPECT_FALSE(LabelsShown[static_cast<int>(TLossKind::SendLoss)]);
}

TEST_F(UrlPortTest, ProbeOutcomes)
{
    const int downPort = FreeLoopbackPort(SOCK_STREAM);
    struct Case {
        const char *Name;
        std::string Url;
        int Status;
        int DelayMs;
        bool Connects;
    } cases[] = {
        {"200", Server.Url(), 200, 0, true},
        {"404 still answers", Server.Url("/missing"), 404, 0, true},
        {"no scheme is http", "127.0.0.1:" + std::to_string(Server.Port()) + "/dw", 200, 0, true},
        {"answer after 1.5 s", Server.Url(), 200, 1500, false},
        {"server down", "http://127.0.0.1:" + std::to_string(downPort) + "/", 200, 0, false},
        {"other scheme", "ftp://127.0.0.1:" + std::to_string(Server.Port()) + "/", 200, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Server.SetHandler([&](const TestHttpServer::Request &) {
            return TestHttpServer::Response{c.Status, "", c.DelayMs};
        });
        StatusMarks.clear();
        Port->Url = c.Url;
        const auto t0 = Clock::now();
        Port->Connect();
        const long ms = MsSince(t0);
        RecordProperty(std::string("connect_ms_") + c.Name, std::to_string(ms));
        EXPECT_EQ(Port->Connected.load(), c.Connects);
        bool ok = !c.Connects;
        ASSERT_TRUE(LastStatusMark(Port, ok));
        EXPECT_EQ(ok, c.Connects);
        // The watchdog bounds the probe (1000 ms, checked every 100 ms).
        EXPECT_LT(ms, 5000);
        Port->Disconnect();
        EXPECT_EQ(Port->Thread, nullptr);
        EXPECT_EQ(Port->Watchdog, nullptr);
    }

    // An empty URL attempts nothing: no mark, and the hub counts it failed.
    StatusMarks.clear();
    Port->Url = " \r\n";
    Port->Connect();
    EXPECT_FALSE(Port->Connected.load());
    EXPECT_EQ(Port->Url, "");
    bool ok = false;
    EXPECT_FALSE(LastStatusMark(Port, ok));
    EXPECT_EQ(Port->Thread, nullptr);
}

TEST_F(UrlPortTest, FailedPostRaisesSendLossAndTheNextOneGoesThrough)
{
    Server.SetHandler([](const TestHttpServer::Request &r) {
        return TestHttpServer::Response{200, r.Body == "#70F1;" ? "" : "#5F7;",
                                        r.Body == "#70F1;" ? 3000 : 0};
    });
    Port->SetTimeout(300);
    ConnectHub(Port);
    ASSERT_TRUE(Terminal.SendCommand(70, "#70F1;"));
    ASSERT_TRUE(Terminal.SendCommand(71, "#71F1;"));
    ASSERT_TRUE(WaitUntil([&] { return StoredValue(5) == 7; }));
    EXPECT_TRUE(WaitUntil([&] { return LabelsShown[static_cast<int>(TLossKind::SendLoss)]; }));
    EXPECT_TRUE(Port->Connected.load());
}

TEST_F(UrlPortTest, OnlyTheFirst256BytesOfABodyAreScanned)
{
    // A frame from byte 250 to 260 is cut at 256 and lost; the rest of the
    // body is read and dropped, so the connection stays usable.
    std::string body = "#5F1;" + std::string(244, 'x') + "#6F12345;" + std::string(42, 'y');
    ASSERT_EQ(body.size(), 300u);
    ASSERT_EQ(body.find("#6F"), 249u);
    Server.SetHandler([&](const TestHttpServer::Request &r) {
        return TestHttpServer::Response{200, r.Body == "#80F1;" ? body : "#7F9;", 0};
    });
    TestReader &r6 = Reader(6);
    ConnectHub(Port);
    ASSERT_TRUE(Terminal.SendCommand(80, "#80F1;"));
    ASSERT_TRUE(Terminal.SendCommand(81, "#81F1;"));
    ASSERT_TRUE(WaitUntil([&] { return StoredValue(7) == 9; }));
    EXPECT_EQ(StoredValue(5), 1);
    EXPECT_EQ(r6.Count, 0);
    EXPECT_EQ(Server.Connections(), 1);
}

TEST_F(UrlPortTest, DisconnectAbortsAHangingPostAtOnce)
{
    std::atomic<bool> posted{false};
    Server.SetHandler([&](const TestHttpServer::Request &r) {
        if (r.Method == "POST")
            posted = true;
        return TestHttpServer::Response{200, "", r.Method == "POST" ? 30000 : 0};
    });
    ConnectHub(Port);
    ASSERT_TRUE(Terminal.SendCommand(90, "#90F1;"));
    ASSERT_TRUE(WaitUntil([&] { return posted.load(); }));
    const auto t0 = Clock::now();
    Terminal.Disconnect();
    const long ms = MsSince(t0);
    RecordProperty("disconnect_ms", std::to_string(ms));
    EXPECT_LT(ms, 5000); // far below the 60 s timeout of the request
    EXPECT_EQ(Port->Thread, nullptr);
    EXPECT_FALSE(Port->Connected.load());
    // Stopping is not a failed send.
    LossFlags.Refresh();
    EXPECT_FALSE(LabelsShown[static_cast<int>(TLossKind::SendLoss)]);
}

TEST_F(UrlPortTest, ASignalStopsTheRequestsAsADisconnectDoes)
{
    // A server that ends each connection with its answer, so each POST goes
    // out on a connection of its own. The signal comes while the first of
    // three queued texts is answered: its answer is still taken, the other
    // two never go out, and the request thread ends before the disconnect.
    struct TEndOfTest {
        TURLPort *Port;
        TPortMonitorHooks Saved = PortMonitorHooks;
        ~TEndOfTest()
        {
            Port->Disconnect();
            TerminationRequested.store(false);
            PortMonitorHooks = Saved;
        }
    } endOfTest{Port};
    Server.SetHandler([](const TestHttpServer::Request &r) {
        TestHttpServer::Response resp;
        if (r.Method == "POST") {
            TerminationRequested.store(true);
            resp.Body = "#5" + r.Body.substr(2);
        }
        resp.Close = true;
        return resp;
    });
    auto ended = std::make_shared<std::atomic<bool>>(false);
    PortMonitorHooks.MarkPortClosed = [ended] { ended->store(true); };
    Port->Monitor = true;
    Port->Connect();
    ASSERT_TRUE(Port->Connected.load());
    for (int i = 1; i <= 3; ++i)
        Port->Send("#1F" + std::to_string(i) + ";");
    Port->StartReceive();

    ASSERT_TRUE(WaitUntil([&] { return ended->load() || Server.RequestCount() > 2; }));
    EXPECT_EQ(Server.RequestCount(), 2u) << "a POST went out after the signal";
    EXPECT_EQ(Server.Connections(), 2);
    EXPECT_TRUE(ended->load()) << "the request thread went on";
    EXPECT_EQ(StoredValue(5), 1);
    Port->Disconnect();
    EXPECT_EQ(Port->Thread, nullptr);
}

TEST_F(UrlPortTest, FullQueueLosesTheNewestTextAndRaisesSendLoss)
{
    Port->Connect(); // the request thread is not started: nothing is taken
    ASSERT_TRUE(Port->Connected.load());
    LossFlags.SendLoss = false;
    for (int i = 0; i < TURLThread::QueueSize - 1; ++i)
        Port->Send("#1F" + std::to_string(i) + ";");
    EXPECT_FALSE(LossFlags.SendLoss.load());
    Port->Send("#1F100;");
    EXPECT_TRUE(LossFlags.SendLoss.load());
    Port->StartReceive();
    ASSERT_TRUE(WaitUntil([&] { return Server.RequestCount() == TURLThread::QueueSize; }));
    EXPECT_EQ(Server.Requests().back().Body, "#1F98;");
    Port->Disconnect();
}

TEST_F(UrlPortTest, CredentialsWrittenInTheUrlAreSentWhenTheUserFieldIsEmpty)
{
    const auto basic = [](const char *userPw) {
        return "Basic " + QByteArray(userPw).toBase64().toStdString();
    };
    struct Case {
        const char *UserInfo; // written in the URL
        const char *User, *Password;
        std::string Expected; // Authorization header
    };
    const Case cases[] = {
        {"u:secret@", "", "", basic("u:secret")},
        {"u%40x:p%3Aw%25@", "", "", basic("u@x:p:w%")},
        {"only@", "", "", basic("only:")},
        {"u:secret@", "user", "pw", basic("user:pw")}, // the fields win
        {"", "user", "pw", basic("user:pw")},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.UserInfo) + " / " + c.User);
        TestHttpServer server;
        Port->Url = "http://" + std::string(c.UserInfo) +
                    "127.0.0.1:" + std::to_string(server.Port()) + "/dw";
        Port->Username = c.User;
        Port->Passwort = c.Password;
        Port->Connect();
        ASSERT_TRUE(Port->Connected.load());
        Port->StartReceive();
        Port->Send("#1F1;");
        ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 2; }));
        Port->Disconnect();
        for (const auto &r : server.Requests()) {
            EXPECT_EQ(r.Path, "/dw");
            EXPECT_EQ(r.Authorization, c.Expected) << r.Method;
        }
        // Wherever the URL is shown, the password is not.
        EXPECT_EQ(Port->GetCaption().find("secret"), std::string::npos);
    }
}

TEST_F(UrlPortTest, DisconnectWhileRequestsRunLeavesNothingFreedInUse)
{
    // The request thread arms and disarms the watchdog around every POST;
    // disconnecting in the middle of a run of quick requests must not free
    // the watchdog under it (the sanitizer builds see any such use).
    for (int round = 0; round < 150; ++round) {
        Port->Connect();
        ASSERT_TRUE(Port->Connected.load());
        for (int i = 0; i < 50; ++i)
            Port->Send("#1F" + std::to_string(i) + ";");
        const std::size_t before = Server.RequestCount();
        Port->StartReceive();
        ASSERT_TRUE(WaitUntil([&] { return Server.RequestCount() > before + round % 5; }));
        Port->Disconnect();
        EXPECT_EQ(Port->Watchdog, nullptr);
        EXPECT_EQ(Port->Thread, nullptr);
    }
}

TEST_F(UrlPortTest, SectionRoundTripKeepsTheTimeoutAndCaptionHidesThePassword)
{
    EnsurePortSections();
    TDWPort::FreeAll();
    TURLPort *p = TURLPort::PortCreate();
    EXPECT_EQ(SectionText(*TURLPort::FileSetDecl, p), "DWURLPORT\n"
                                                      "disabled false\n"
                                                      "url \"\"\n"
                                                      "timeout 60000\n"
                                                      "username \"\"\n"
                                                      "passwort \"\"\n"
                                                      "filterActive false\n"
                                                      "filterBounds x=50 y=999\n");
    p->Url = "http://me:secret@10.0.0.5:8080/cmd";
    p->Username = "u";
    p->Passwort = "p w";
    p->FilterActive = true;
    EXPECT_EQ(p->GetCaption(), "URL http://me:***@10.0.0.5:8080/cmd");
    std::string text = SectionText(*TURLPort::FileSetDecl, p);
    text.replace(text.find("timeout 60000"), 13, "timeout -5");
    auto *q = ReloadOnlyPort<TURLPort>(text);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Url, "http://me:secret@10.0.0.5:8080/cmd");
    EXPECT_EQ(q->GetTimeout(), -5);
    EXPECT_EQ(q->Username, "u");
    EXPECT_EQ(q->Passwort, "p w");
    EXPECT_TRUE(q->FilterActive.load());
}

TEST_F(UrlPortTest, ProjectFileKeepsTheTimeoutAsWritten)
{
    EnsurePortSections();
    TDWPort::FreeAll();
    TURLPort::PortCreate()->Url = Server.Url();
    const std::string plain = CurrentProjectText();
    const std::string key = "timeout 60000\n";
    ASSERT_NE(plain.find(key), std::string::npos) << plain;
    for (const char *timeout : {"50", "1", "99", "0", "-5", "-2147483648", "2147483647"}) {
        SCOPED_TRACE(timeout);
        std::string text = plain;
        text.replace(text.find(key), key.size(), std::string("timeout ") + timeout + "\n");
        EXPECT_EQ(LoadAndSaveAgain(text), text);
        ASSERT_EQ(TDWPort::PortList.size(), 1u);
        auto *p = dynamic_cast<TURLPort *>(TDWPort::PortList[0]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetTimeout(), std::stoi(timeout));
    }
}

TEST_F(UrlPortTest, EachPostIsBoundedByItsTimeout)
{
    // A peer that holds every POST for 3 s: each one is cut once its timeout
    // has run out and the next text is posted then. How long the program
    // lets a POST run is read from its own side, the deadline its watchdog
    // was armed with, on its own clock, at each POST's arrival: the deadline
    // lies at most the timeout ahead (the watchdog is armed before the POST
    // is sent), and each one lies at least the timeout after the one before
    // (the next POST is armed only once the one before was cut, never before
    // its deadline). Neither holds by luck of the scheduler. A timeout of 0
    // or below bounds a POST by 100 ms.
    std::mutex m;
    TTimeoutThread *watchdog = nullptr;
    std::size_t posts = 0;
    std::vector<std::int64_t> deadlines; // each one seen, in the order seen
    std::vector<std::int64_t> ahead;     // deadline minus the clock at arrival
    Server.SetHandler([&](const TestHttpServer::Request &r) {
        if (r.Method == "POST") {
            std::lock_guard<std::mutex> g(m);
            ++posts;
            if (watchdog != nullptr) {
                const std::int64_t deadline = watchdog->Deadline.load();
                ahead.push_back(deadline - TickCounter.GetTickCount64());
                if (deadlines.empty() || deadlines.back() != deadline)
                    deadlines.push_back(deadline);
            }
        }
        return TestHttpServer::Response{200, "#5F1;", r.Method == "POST" ? 3000 : 0};
    });
    const struct {
        int Timeout;
        std::int64_t Bound; // ms
    } cases[] = {{50, 50}, {0, TURLPort::ShortestTimeout}, {-5, TURLPort::ShortestTimeout}};
    constexpr std::size_t sent = 5;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Timeout);
        Port->SetTimeout(c.Timeout);
        Port->Connect();
        ASSERT_TRUE(Port->Connected.load());
        {
            std::lock_guard<std::mutex> g(m);
            watchdog = Port->Watchdog;
            posts = 0;
            deadlines.clear();
            ahead.clear();
        }
        Port->StartReceive();
        for (std::size_t i = 0; i < sent; ++i)
            Port->Send("#1F" + std::to_string(i) + ";");
        EXPECT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> g(m);
            return posts == sent;
        }));
        {
            std::lock_guard<std::mutex> g(m);
            watchdog = nullptr;
        }
        Port->Disconnect();
        std::lock_guard<std::mutex> g(m);
        ASSERT_EQ(posts, sent);
        ASSERT_EQ(ahead.size(), sent);
        // Never armed for longer than its time, nor at a longer floor.
        for (const std::int64_t left : ahead)
            EXPECT_LE(left, c.Bound);
        // Never cut before its time.
        for (std::size_t i = 1; i < deadlines.size(); ++i) {
            RecordProperty("deadline_gap_ms_" + std::to_string(c.Timeout) + "_" + std::to_string(i),
                           std::to_string(deadlines[i] - deadlines[i - 1]));
            EXPECT_GE(deadlines[i] - deadlines[i - 1], c.Bound);
        }
        // A cut POST delivers nothing.
        EXPECT_EQ(StoredValue(5), 0);
    }

    // 0 and below do not cut a POST at once: a peer that answers within a
    // few milliseconds is heard.
    Server.SetHandler([](const TestHttpServer::Request &r) {
        return TestHttpServer::Response{200, r.Method == "POST" ? r.Body : "", 10};
    });
    for (int timeout : {0, -5}) {
        SCOPED_TRACE(timeout);
        Port->SetTimeout(timeout);
        Port->Connect();
        ASSERT_TRUE(Port->Connected.load());
        Port->StartReceive();
        Port->Send("#5F" + std::to_string(timeout - 1) + ";");
        EXPECT_TRUE(WaitUntil([&] { return StoredValue(5) == timeout - 1; }));
        Port->Disconnect();
    }
}

namespace
{

// The server's URL with a name in place of its address.
std::string NamedUrl(const TestHttpServer &server)
{
    return "http://dev.dw-test.example:" + std::to_string(server.Port()) + "/dw";
}

} // namespace

TEST_F(UrlPortTest, ANamedServerIsReachedAtTheAddressTheProgramLookedUp)
{
    // The tests' lookup knows the name; the system's does not, so a request
    // that reaches the server went where the program's own lookup said.
    TSilentNames names(0, 1);
    Server.SetHandler([](const TestHttpServer::Request &r) {
        // "#6<i>F1;" is answered by "#5F<i>;".
        return TestHttpServer::Response{
            200, r.Method == "POST" ? "#5F" + r.Body.substr(2, 1) + ";" : "", 0};
    });
    Port->Url = NamedUrl(Server);
    ConnectHub(Port);
    ASSERT_TRUE(Port->Connected.load());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Terminal.SendCommand(60 + i, "#6" + std::to_string(i) + "F1;"));
        ASSERT_TRUE(WaitUntil([&] { return StoredValue(5) == i; }));
    }
    // One lookup for the probe and the POSTs that follow within a minute.
    EXPECT_EQ(names.AskedCount(), 1);
    EXPECT_EQ(Server.RequestCount(), 4u);
}

TEST_F(UrlPortTest, AProbeWhoseNameIsNeverAnsweredFailsWithoutWaitingForTheLookup)
{
    TSilentNames names;
    Port->Url = NamedUrl(Server);
    StatusMarks.clear();
    Port->Connect();
    EXPECT_FALSE(Port->Connected.load());
    bool ok = true;
    ASSERT_TRUE(LastStatusMark(Port, ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(names.AskedCount(), 1);
    EXPECT_EQ(names.ReturnedCount(), 0) << "the probe waited for the lookup";
    EXPECT_EQ(Server.RequestCount(), 0u);
    EXPECT_EQ(Port->Thread, nullptr);
}

namespace
{

// Answers "#5F<n>;" to the POST of "#1F<n>;", and ends each connection with
// its answer when closing is set: every request then needs the server's
// address.
TestHttpServer::Handler Echo(bool closing)
{
    return [closing](const TestHttpServer::Request &r) {
        TestHttpServer::Response resp;
        if (r.Method == "POST" && r.Body.size() > 3)
            resp.Body = "#5" + r.Body.substr(2);
        resp.Close = closing;
        return resp;
    };
}

} // namespace

TEST_F(UrlPortTest, ConnectedByNameTheRequestsGoOnWhateverTheLaterLookupsDo)
{
    // The probe's lookup is answered; every later one fails at once, or is
    // never answered. The requests go on to the address the probe's lookup
    // gave, none of them waits for a lookup, and a failed lookup is asked
    // again only after a pause, not for each text. With the addresses kept
    // for no time at all, each request would look the name up.
    enum class TLater { Fail, Hang };
    for (const TLater later : {TLater::Fail, TLater::Hang}) {
        SCOPED_TRACE(later == TLater::Fail ? "fail" : "hang");
        Server.SetHandler(Echo(true));
        const std::size_t before = Server.RequestCount();
        TSilentNames names(0, 1);
        LossFlags.SendLoss = false;
        Port->Url = NamedUrl(Server);
        Port->Connect();
        ASSERT_TRUE(Port->Connected.load());
        Port->Thread->HttpClient.NameKeptMs = 0;
        if (later == TLater::Fail)
            names.FailFromNow();
        Port->StartReceive();
        constexpr int texts = 20;
        for (int i = 1; i <= texts; ++i) {
            Port->Send("#1F" + std::to_string(i) + ";");
            ASSERT_TRUE(WaitUntil([&] { return StoredValue(5) == i; })) << "text " << i;
        }
        EXPECT_EQ(Server.RequestCount() - before, std::size_t{texts + 1});
        EXPECT_FALSE(LossFlags.SendLoss.load()) << "a text was lost";
        // The probe's lookup and one more; another only once the pause after
        // a failed one is over.
        EXPECT_LE(names.AskedCount(), 3);
        EXPECT_GE(names.AskedCount(), 2) << "the name was not looked up again";

        Port->Disconnect();
        EXPECT_EQ(Port->Thread, nullptr);
        if (later == TLater::Hang) {
            EXPECT_EQ(names.ReturnedCount(), 1) << "the disconnect waited for the lookup";
        }
        Terminal.ClearValues();
    }
}

TEST_F(UrlPortTest, ALaterLookupsAnswerIsUsedByTheRequestsAfterIt)
{
    // The name moves from 127.0.0.1 to ::1, a server on each (the same
    // port): the probe's lookup answers the first, the later one the
    // second. The requests go to the first until that answer is in, then to
    // the second.
    Server.SetHandler(Echo(true));
    TestHttpServer moved(Echo(true), true, Server.Port());
    if (moved.Port() != Server.Port())
        GTEST_SKIP() << "port " << Server.Port() << " is taken on ::1";
    TSilentNames names(0, 1);
    Port->Url = NamedUrl(Server);
    Port->Connect();
    ASSERT_TRUE(Port->Connected.load());
    names.Answer(1, {"::1"});
    Port->Thread->HttpClient.NameKeptMs = 0;
    Port->StartReceive();
    int i = 0;
    ASSERT_TRUE(WaitUntil([&] {
        Port->Send("#1F" + std::to_string(++i) + ";");
        return WaitUntil([&] { return StoredValue(5) == i; }) && moved.RequestCount() > 0;
    })) << "the later answer was not used";
    // The probe's, the answered one, and the one that the request taking
    // that answer started and that is never answered (it counts once its
    // thread runs): one at a time, so the requests after it start no other.
    ASSERT_TRUE(WaitUntil([&] { return names.AskedCount() >= 3; }));
    for (int after = 1; after <= 3; ++after) {
        Port->Send("#1F" + std::to_string(++i) + ";");
        ASSERT_TRUE(WaitUntil([&] { return StoredValue(5) == i; })) << "text " << i;
    }
    EXPECT_EQ(names.AskedCount(), 3);
    Port->Disconnect();
}

TEST_F(UrlPortTest, EveryAddressOfTheNameIsTriedIPv6AndIPv4)
{
    // The name's addresses as the name server gives them, in that order, and
    // a server on one of them; the other one refuses. "localhost" is both
    // loopback addresses without a lookup (the name server never answers).
    struct Case {
        const char *Name;
        const char *Host;
        std::vector<std::string> Addresses; // none: never answered
        bool ServerOnIPv6;
    };
    const Case cases[] = {
        {"only ::1", "dev.dw-test.example", {"::1"}, true},
        {"127.0.0.1 refuses, ::1 answers", "dev.dw-test.example", {"127.0.0.1", "::1"}, true},
        {"::1 refuses, 127.0.0.1 answers", "dev.dw-test.example", {"::1", "127.0.0.1"}, false},
        {"localhost on ::1", "localhost", {}, true},
        {"localhost on 127.0.0.1", "LocalHost", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TestHttpServer server(Echo(false), c.ServerOnIPv6);
        ASSERT_GT(server.Port(), 0);
        TSilentNames names(0, c.Addresses.empty() ? 0 : 1, c.Addresses);
        Port->Url = "http://" + std::string(c.Host) + ":" + std::to_string(server.Port()) + "/dw";
        Port->Connect();
        ASSERT_TRUE(Port->Connected.load());
        Port->StartReceive();
        for (int i = 1; i <= 3; ++i) {
            Port->Send("#1F" + std::to_string(i) + ";");
            ASSERT_TRUE(WaitUntil([&] { return StoredValue(5) == i; })) << "text " << i;
        }
        Port->Disconnect();
        EXPECT_EQ(server.RequestCount(), 4u);
        EXPECT_EQ(names.AskedCount(), c.Addresses.empty() ? 0 : 1);
        Terminal.ClearValues();
    }
}

TEST(UrlTexts, MaskTrimAndScheme)
{
    const std::pair<const char *, const char *> masks[] = {
        {"http://user:pw@host/x", "http://user:***@host/x"},
        {"http://user@host", "http://user:***@host"},
        {"user:pw@host:80/a@b", "user:***@host:80/a@b"},
        {"http://host/path?q=a@b", "http://host/path?q=a@b"},
        {"http://host", "http://host"},
    };
    for (const auto &[in, out] : masks)
        EXPECT_EQ(MaskUrlCredentials(in), out) << in;
    EXPECT_EQ(TrimUrl(" \t\x01http://h/\r\n\x7f"), "http://h/");
    EXPECT_EQ(THttpClient::EffectiveUrl(" h:1/x "), "http://h:1/x");
    EXPECT_EQ(THttpClient::EffectiveUrl("HTTP://h"), "HTTP://h");
    EXPECT_TRUE(THttpClient::IsHttpUrl("HTTP://h"));
    EXPECT_FALSE(THttpClient::IsHttpUrl("https://h"));
}

TEST(UrlTexts, CredentialsTakenOutOfTheUrlAndTheMaskKeptOnEditing)
{
    struct Split {
        const char *In, *Out, *User, *Password;
    };
    const Split splits[] = {
        {"http://u:p@h:1/x", "http://h:1/x", "u", "p"},
        {"http://u%3A1:p%zz@h/", "http://h/", "u:1", "p%zz"},
        {"http://h/a@b", "http://h/a@b", "", ""},
        {"http://u@h", "http://h", "u", ""},
    };
    for (const Split &t : splits) {
        std::string user, password;
        EXPECT_EQ(SplitUrlCredentials(t.In, user, password), t.Out) << t.In;
        EXPECT_EQ(user, t.User) << t.In;
        EXPECT_EQ(password, t.Password) << t.In;
    }
    // A URL shown masked and edited: the mask stands for the stored password.
    const char *stored = "http://u:s3@h/x";
    const std::pair<const char *, const char *> edits[] = {
        {"http://u:***@h/x", stored},
        {"http://u:***@h/y", "http://u:s3@h/y"},
        {"http://u:new@h/x", "http://u:new@h/x"},
        {"http://v:***@h/x", "http://v:***@h/x"}, // another user: no stored password
        {"http://h/x", "http://h/x"},
    };
    for (const auto &[edited, out] : edits)
        EXPECT_EQ(UnmaskUrlCredentials(edited, stored), out) << edited;
}
