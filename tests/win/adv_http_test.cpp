#include "net/adv_http.h"

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "gui/application.h"
#include "gui/forms.h"
#include "rtl/exceptions.h"
#include "rtl/text.h"
#include "http_test_support.h"

namespace {

// WinInet offers credentials it has seen accepted by a host and port to every later request to
// them, whatever the realm; a test whose credentials succeed names the server by a spelling of
// 127.0.0.1 of its own, so that later tests still meet the server's demand.
const char* const kHostForCredentialsAsync = "127.1";
const char* const kHostForCredentialsSync = "127.0.1";
const char* const kHostForDialogCredentials = "2130706433";

// Requests through the proxy name the server "localhost", which no direct request uses: Wine's
// pool of kept-alive connections would otherwise hand a proxied request a direct connection.
std::string ProxiedUrl(const std::string& action, const std::string& query = "")
{
    return Url(action, query, "localhost");
}

TLog ServerLog(const std::string& action)
{
    return ServerLogOf("/" + action + "/" + TestTag());
}

// Counts every event and where it ran.
struct TProbe {
    std::map<std::string, std::atomic<int>> Counts;
    std::atomic<DWORD> CompleteThread{0};
    std::atomic<DWORD> ErrorThread{0};
    std::atomic<bool> OffOwnerThread{false};
    DWORD OwnerThread = GetCurrentThreadId();
    std::string CompleteText;
    int CompleteStatus = 0;
    int CompleteLastError = -1;
    bool CompleteBusy = true;
    int ErrorCode = 0;

    int operator[](const std::string& e) { return Counts[e]; }

    void Attach(TAdvHttp& h)
    {
        for (const char* e : {"Resolving", "Resolved", "Connecting", "Connected", "Sending", "Sent", "Receiving",
                              "Received", "Closing", "Closed", "Redirect", "Data", "NeedAuth", "NeedProxyAuth",
                              "Complete", "Error", "StateChange", "Intermediate"})
            Counts[e] = 0;
        auto count = [this](const char* name) {
            return [this, name](TObject*) {
                ++Counts[name];
                if (GetCurrentThreadId() != OwnerThread)
                    OffOwnerThread = true;
            };
        };
        h.OnResolvingName = count("Resolving");
        h.OnNameResolved = count("Resolved");
        h.OnConnectingToServer = count("Connecting");
        h.OnConnectedToServer = count("Connected");
        h.OnSendingRequest = count("Sending");
        h.OnRequestSent = count("Sent");
        h.OnReceivingResponse = count("Receiving");
        h.OnResponseReceived = count("Received");
        h.OnClosingConnection = count("Closing");
        h.OnConnectionClosed = count("Closed");
        h.OnRedirect = count("Redirect");
        h.OnDataAvailable = count("Data");
        h.OnNeedAuth = count("NeedAuth");
        h.OnNeedProxyAuth = count("NeedProxyAuth");
        h.OnStateChange = count("StateChange");
        h.OnIntermediateResponse = count("Intermediate");
        h.OnRequestComplete = [this, &h](TObject*) {
            CompleteThread = GetCurrentThreadId();
            CompleteText = h.Text();
            CompleteStatus = h.StatusCode();
            CompleteLastError = h.LastError();
            CompleteBusy = h.Busy();
            ++Counts["Complete"];
        };
        h.OnError = [this, &h](TObject*) {
            ErrorThread = GetCurrentThreadId();
            ErrorCode = h.LastError();
            ++Counts["Error"];
        };
    }
};

class AdvHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        App.Initialize();
        Form = new TForm(nullptr);
        ASSERT_NE(Servers().Http, 0) << "the loopback test servers are not running "
                                        "(tests/servers/http_server.py start --state-dir ...)";
    }
    void TearDown() override { Free(Form); }

    TAdvHttp* NewHttp(bool windowOwner = true)
    {
        auto* h = new TAdvHttp(windowOwner ? static_cast<TComponent*>(Form) : nullptr);
        h->SetDefaultUi(false);
        if (!windowOwner)
            Orphans.emplace_back(h);
        return h;
    }

    TApplication App;
    TForm* Form = nullptr;
    std::vector<std::unique_ptr<TAdvHttp>> Orphans;
};

// Both modes run the same request cases.
class AdvHttpModes : public AdvHttp, public ::testing::WithParamInterface<bool> {
protected:
    bool Sync() const { return GetParam(); }
    // Runs a request to the end: in synchronous mode Execute returns after it, in asynchronous
    // mode the completion (or the error) arrives through the message loop.
    void Run(TAdvHttp& h, TProbe& p, const std::function<bool()>& done = nullptr)
    {
        bool r = h.Execute(Sync());
        EXPECT_TRUE(r);
        if (!Sync()) {
            EXPECT_TRUE(PumpUntil(done ? done : [&] { return p["Complete"] > 0; }));
        }
    }
};

std::string ModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Sync" : "Async";
}

// ---- construction, flags and addresses ----

TEST_F(AdvHttp, ConstructionGivesTheDeclaredValues)
{
    TAdvHttp* h = new TAdvHttp(Form);
    EXPECT_EQ(h->ConnectTimeout(), 30000);
    EXPECT_TRUE(h->RaiseExceptions());
    EXPECT_EQ(h->UserAgent(), "Lindqar WinInet Component");
    EXPECT_EQ(h->Proxy(), "");
    EXPECT_FALSE(h->SSL());
    EXPECT_EQ(h->URL(), "");
    EXPECT_EQ(h->URLPath(), "");
    EXPECT_EQ(h->ExtraInfo(), "");
    EXPECT_EQ(h->Port(), 80);
    EXPECT_EQ(h->HostName(), "localhost");
    EXPECT_TRUE(h->DefaultUi());
    EXPECT_EQ(h->RequestHeaders().Count(), 0);
    EXPECT_EQ(h->AcceptTypes().Count(), 0);
    EXPECT_EQ(h->Method(), "GET");
    EXPECT_EQ(h->Text(), "");
    EXPECT_EQ(h->AuthRetries(), 3);
    EXPECT_EQ(h->InternetFlags(), 0xA0F8u);
    EXPECT_EQ(h->RequestFlags(), 0x8040F200u);
    EXPECT_FALSE(h->Busy());
    EXPECT_TRUE(h->MarshalEvents());
    TAdvHttp* orphan = NewHttp(false);
    EXPECT_FALSE(orphan->MarshalEvents());
}

TEST_F(AdvHttp, EveryFlagMapsToItsWinInetRequestFlag)
{
    const std::pair<TInternetFlag, DWORD> table[] = {
        {ifCacheIfNetFail, 0x00010000},
        {ifDontCache, 0x04000000},
        {ifHyperLink, 0x00000400},
        {ifIgnoreCertCnInvalid, 0x00001000},
        {ifIgnoreCertDateInvalid, 0x00002000},
        {ifIgnoreRedirectToHttp, 0x00008000},
        {ifIgnoreRedirectToHttps, 0x00004000},
        {ifKeepConnection, 0x00400000},
        {ifNeedFile, 0x00000010},
        {ifNoAuth, 0x00040000},
        {ifNoAutoRedirect, 0x00200000},
        {ifNoCacheWrite, 0x04000000},
        {ifNoCookies, 0x00080000},
        {ifNoUi, 0x00000200},
        {ifPragmaNoCache, 0x00000100},
        {ifReload, 0x80000000},
        {ifResynchronize, 0x00000800},
    };
    TAdvHttp* h = NewHttp();
    for (const auto& e : table) {
        h->SetInternetFlags(InternetFlag(e.first));
        EXPECT_EQ(h->RequestFlags(), e.second) << "member " << e.first;
    }
    h->SetInternetFlags(InternetFlag(ifDontCache) | InternetFlag(ifNoCacheWrite) | InternetFlag(ifNoUi));
    EXPECT_EQ(h->RequestFlags(), 0x04000200u);
    h->SetInternetFlags(0);
    EXPECT_EQ(h->RequestFlags(), 0u);
}

TEST_F(AdvHttp, HttpsUrlWithoutPortGives443AndATextWithoutPort)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("https://news.example.com/feed/rss.xml");
    EXPECT_TRUE(h->SSL());
    EXPECT_EQ(h->HostName(), "news.example.com");
    EXPECT_EQ(h->URLPath(), "/feed/rss.xml");
    EXPECT_EQ(h->ExtraInfo(), "");
    EXPECT_EQ(h->Port(), 443);
    EXPECT_EQ(h->URL(), "https://news.example.com/feed/rss.xml");
}

TEST_F(AdvHttp, HttpsUrlAfterPort8080NamesThatPortInTheTextButTakes443)
{
    TAdvHttp* h = NewHttp();
    h->SetPort(8080);
    h->SetURL("https://news.example.com/rss");
    EXPECT_EQ(h->URL(), "https://news.example.com:8080/rss");
    EXPECT_EQ(h->Port(), 443);
}

TEST_F(AdvHttp, HttpsUrlWithAnExplicitPortTakesThatPort)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("https://news.example.com:8443/rss");
    EXPECT_TRUE(h->SSL());
    EXPECT_EQ(h->Port(), 8443);
    EXPECT_EQ(h->HostName(), "news.example.com");
    // The text was rebuilt with the port in effect before the split.
    EXPECT_EQ(h->URL(), "https://news.example.com/rss");
}

TEST_F(AdvHttp, HttpUrlWithAQueryPutsItIntoExtraInfoAndClearsSsl)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("https://secure.example.com/x");
    ASSERT_TRUE(h->SSL());
    h->SetURL("http://www.example.com:81/cgi/feed.pl?cat=3&lang=de");
    EXPECT_FALSE(h->SSL());
    EXPECT_EQ(h->HostName(), "www.example.com");
    EXPECT_EQ(h->URLPath(), "/cgi/feed.pl");
    EXPECT_EQ(h->ExtraInfo(), "?cat=3&lang=de");
    EXPECT_EQ(h->Port(), 81);
    EXPECT_EQ(h->URL(), "http://www.example.com:81/cgi/feed.pl?cat=3&lang=de");
}

TEST_F(AdvHttp, OtherSchemeRaisesInvalidProtocolAndRestoresTheUrl)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("http://www.example.com:8000/feed.xml");
    try {
        h->SetURL("ftp://ftp.example.com/pub/news.txt");
        FAIL() << "no exception";
    } catch (const EInetError&) {
        FAIL() << "an EInetError instead of the general exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid protocol");
    }
    EXPECT_EQ(h->URL(), "http://www.example.com:8000/feed.xml");
    EXPECT_EQ(h->HostName(), "ftp.example.com");
    EXPECT_EQ(h->URLPath(), "/pub/news.txt");
    EXPECT_EQ(h->Port(), 8000);
    EXPECT_FALSE(h->SSL());
}

TEST_F(AdvHttp, UnsplittableUrlFiresOnErrorAndRaisesWhateverRaiseExceptionsSays)
{
    TAdvHttp* h = NewHttp();
    h->SetRaiseExceptions(false);
    h->SetURL("http://www.example.com/a");
    int errors = 0, code = 0;
    h->OnError = [&](TObject*) {
        ++errors;
        code = h->LastError();
    };
    EXPECT_THROW(h->SetURL("this is no address"), EInetError);
    EXPECT_EQ(errors, 1);
    EXPECT_GE(code, 12000);
    EXPECT_LE(code, 12200);
    EXPECT_EQ(h->LastError(), code);
    EXPECT_EQ(h->URL(), "http://www.example.com/a");
}

TEST_F(AdvHttp, ExtraInfoIsNormalisedBeforeTheUrlIsRebuilt)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("http://www.example.com/p");
    const std::pair<const char*, const char*> table[] = {
        {"a=1", "?a=1"}, {"?b=2", "?b=2"}, {"#top", "#top"}, {"", ""}};
    for (const auto& e : table) {
        h->SetExtraInfo(e.first);
        EXPECT_EQ(h->ExtraInfo(), e.second);
        EXPECT_EQ(h->URL(), std::string("http://www.example.com/p") + e.second);
    }
}

TEST_F(AdvHttp, SslNamesPort443ButLeavesOutPort80)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("http://www.example.com/p");
    h->SetPort(443);
    h->SetSSL(true);
    EXPECT_EQ(h->URL(), "https://www.example.com:443/p");
    h->SetPort(80);
    EXPECT_EQ(h->URL(), "https://www.example.com/p");
    h->SetHostName("other.example.com");
    EXPECT_EQ(h->URL(), "https://other.example.com/p");
    h->SetURLPath("/q");
    EXPECT_EQ(h->URL(), "https://other.example.com/q");
}

TEST_F(AdvHttp, UrlCredentialsAreTakenOnlyWhenPresent)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("http://anna:geheim@www.example.com/p");
    EXPECT_EQ(h->UserName(), "anna");
    EXPECT_EQ(h->Password(), "geheim");
    EXPECT_EQ(h->HostName(), "www.example.com");
    h->SetURL("http://www.example.com/q");
    EXPECT_EQ(h->UserName(), "anna");
    EXPECT_EQ(h->Password(), "geheim");
    h->SetURLPath("/r");
    EXPECT_EQ(h->URL(), "http://www.example.com/r");
}

TEST_F(AdvHttp, TooLongPartRaisesAndKeepsThePreviousValue)
{
    TAdvHttp* h = NewHttp();
    h->SetURL("http://www.example.com/p");
    // Combined texts over 2054 characters do not fit the buffer. (Far longer parts are cut by
    // Wine's URL functions themselves, so the cases stay just over the limit.)
    EXPECT_THROW(h->SetURLPath("/" + std::string(2040, 'a')), EInetError);
    EXPECT_TRUE(h->URLPath() == "/p");
    EXPECT_TRUE(h->URL() == "http://www.example.com/p");
    EXPECT_THROW(h->SetExtraInfo(std::string(2040, 'b')), EInetError);
    EXPECT_TRUE(h->ExtraInfo().empty());
    EXPECT_THROW(h->SetHostName(std::string(2060, 'c')), EInetError);
    EXPECT_TRUE(h->HostName() == "www.example.com");
    // A host name over 255 characters does not fit the split's buffer.
    EXPECT_THROW(h->SetURL("http://" + std::string(300, 'd') + "/x"), EInetError);
    EXPECT_TRUE(h->URL() == "http://www.example.com/p");
}

TEST_F(AdvHttp, WriterWhoseOnErrorHandlerFreesTheComponentReturnsQuietly)
{
    const std::function<void(TAdvHttp*)> writers[] = {
        [](TAdvHttp* h) { h->SetURLPath("/" + std::string(2040, 'a')); },
        [](TAdvHttp* h) { h->SetExtraInfo(std::string(2040, 'b')); },
        [](TAdvHttp* h) { h->SetHostName(std::string(2060, 'c')); },
        [](TAdvHttp* h) { h->SetURL("this is no address"); },
    };
    for (const auto& write : writers) {
        TAdvHttp* h = NewHttp();
        h->SetURL("http://www.example.com/p");
        h->OnError = [&](TObject*) {
            Free(h);
            h = nullptr;
        };
        EXPECT_NO_THROW(write(h));
        EXPECT_EQ(h, nullptr);
    }
}

TEST_F(AdvHttp, ErrorTextComesFromWinInetsMessageTable)
{
    wchar_t expected[256] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleW(L"wininet.dll"), 12007, 0, expected, 256,
                   nullptr);
    ASSERT_NE(expected[0], L'\0');
    EXPECT_EQ(TAdvHttp::ErrorText(12007), rtl::WideToUtf8(expected));
    EXPECT_EQ(TAdvHttp::ErrorText(ERROR_INSUFFICIENT_BUFFER), "");
    std::string base = TAdvHttp::ErrorText(ERROR_INTERNET_EXTENDED_ERROR);
    ASSERT_GE(base.size(), 2u);
    std::string head = base.substr(0, base.find("\r\nExtended error:"));
    ASSERT_NE(head, base);
    // No server has answered on this thread, so WinInet's last response is empty.
    EXPECT_EQ(base.substr(head.size()), "\r\nExtended error:0 - \r\n");
}

TEST_F(AdvHttp, WritingTextSetsTheRequestBodyNotTheResponse)
{
    TAdvHttp* h = NewHttp();
    h->SetText("payload");
    EXPECT_EQ(h->Text(), "");
}

// ---- requests in both modes ----

TEST_P(AdvHttpModes, Status200DeliversTheBodyInText)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("ok", "body=Hallo+Welt"));
    Run(*h, p);
    EXPECT_EQ(p["Complete"], 1);
    EXPECT_EQ(p["Error"], 0);
    EXPECT_EQ(p.CompleteText, "Hallo Welt");
    EXPECT_EQ(p.CompleteStatus, 200);
    EXPECT_EQ(p.CompleteLastError, 0);
    EXPECT_FALSE(p.CompleteBusy);
    EXPECT_FALSE(h->Busy());
    EXPECT_EQ(h->BytesRead(), 10);
    EXPECT_GE(p["Data"], 1);
    EXPECT_GE(p["Sent"], 1);
    EXPECT_GE(p["Received"], 1);
    EXPECT_GT(h->TotalResponseBytes(), 10);
    ASSERT_GE(h->ResponseHeaders().Count(), 2);
    EXPECT_EQ(h->ResponseHeaders().Strings(0), "HTTP/1.1 200 OK");
    EXPECT_FALSE(p.OffOwnerThread);
    EXPECT_EQ(ServerLog("ok").Count, 1);
    EXPECT_NE(ServerLog("ok").Text.find("User-Agent: Lindqar WinInet Component"), std::string::npos);
}

TEST_P(AdvHttpModes, Status404CompletesWithTheErrorPageAndNoOnError)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("status", "code=404&body=nicht+da"));
    Run(*h, p);
    EXPECT_EQ(p["Complete"], 1);
    EXPECT_EQ(p["Error"], 0);
    EXPECT_EQ(p.CompleteText, "nicht da");
    EXPECT_EQ(h->StatusCode(), 404);
}

TEST_P(AdvHttpModes, Status401OnEveryAttemptSendsFourTimesThenGivesUp)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("auth", "user=anna&pass=geheim&realm=" + TestTag()));
    bool r = h->Execute(Sync());
    EXPECT_TRUE(r);
    if (!Sync()) {
        EXPECT_TRUE(PumpUntil([&] { return p["Error"] > 0; }));
    }
    PumpFor(300);
    EXPECT_EQ(p["NeedAuth"], 4);
    EXPECT_EQ(p["Error"], 1);
    EXPECT_EQ(p.ErrorCode, ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(p["Complete"], 0);
    EXPECT_TRUE(h->Busy());
    EXPECT_EQ(h->StatusCode(), 401);
    TLog log = ServerLog("auth");
    EXPECT_EQ(log.Count, 4);
    EXPECT_EQ(log.WithAuthorization, 0);
    h->Abort();
    EXPECT_FALSE(h->Busy());
}

TEST_P(AdvHttpModes, CredentialsWrittenInOnNeedAuthSucceedOnTheResend)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    // A user of its own: WinInet keeps accepted credentials for the server and offers them again.
    std::string user = Sync() ? "anna-sync" : "anna-async";
    h->OnNeedAuth = [&](TObject*) {
        ++p.Counts["NeedAuth"];
        h->SetUserName(user);
        h->SetPassword("geheim");
    };
    h->SetURL(Url("auth", "user=" + user + "&pass=geheim&realm=" + TestTag(),
                  Sync() ? kHostForCredentialsSync : kHostForCredentialsAsync));
    Run(*h, p);
    EXPECT_EQ(p["NeedAuth"], 1);
    EXPECT_EQ(p["Complete"], 1);
    EXPECT_EQ(p.CompleteText, "authorized");
    EXPECT_EQ(h->StatusCode(), 200);
    EXPECT_EQ(p["Error"], 0);
}

TEST_P(AdvHttpModes, ProxyDemandingCredentialsGivesUpAfterFourAttempts)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetProxy("127.0.0.1:" + std::to_string(Servers().Proxy));
    h->SetURL(ProxiedUrl("ok", "body=via+proxy"));
    bool r = h->Execute(Sync());
    EXPECT_TRUE(r);
    if (!Sync()) {
        EXPECT_TRUE(PumpUntil([&] { return p["Error"] > 0; }));
    }
    EXPECT_EQ(p["NeedProxyAuth"], 4);
    EXPECT_EQ(p["Error"], 1);
    EXPECT_EQ(p.ErrorCode, ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(p["Complete"], 0);
    EXPECT_EQ(h->StatusCode(), 407);
    EXPECT_TRUE(h->Busy());
    EXPECT_EQ(ServerLog("ok").Count, 0);
    h->Abort();
}

TEST_P(AdvHttpModes, ProxyWithTheRightCredentialsPassesTheRequestOn)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetProxy("127.0.0.1:" + std::to_string(Servers().Proxy));
    h->SetProxyUserName("proxyuser");
    h->SetProxyPassword("proxypass");
    h->SetURL(ProxiedUrl("ok", "body=via+proxy"));
    Run(*h, p);
    EXPECT_EQ(p["Complete"], 1);
    EXPECT_EQ(p.CompleteText, "via proxy");
    EXPECT_EQ(h->StatusCode(), 200);
    EXPECT_EQ(ServerLog("ok").Count, 1);
}

TEST_P(AdvHttpModes, BodyWithAZeroByteEndsTextBeforeIt)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("zero"));
    Run(*h, p);
    EXPECT_EQ(p.CompleteText, "before");
    EXPECT_EQ(h->BytesRead(), 12);
}

TEST_P(AdvHttpModes, AcceptTypesArePassedUpToTheFirstEmptyLine)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->AcceptTypes().Add("application/rss+xml");
    h->AcceptTypes().Add("");
    h->AcceptTypes().Add("text/html");
    h->SetURL(Url("echo"));
    Run(*h, p);
    EXPECT_NE(p.CompleteText.find("Accept: application/rss+xml\r\n"), std::string::npos) << p.CompleteText;
    EXPECT_EQ(p.CompleteText.find("text/html"), std::string::npos);
}

TEST_P(AdvHttpModes, AtMostAHundredAcceptTypesArePassed)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    for (int i = 0; i < 150; ++i)
        h->AcceptTypes().Add("type/t" + std::to_string(i));
    h->SetURL(Url("echo"));
    Run(*h, p);
    EXPECT_NE(p.CompleteText.find("type/t99"), std::string::npos);
    EXPECT_EQ(p.CompleteText.find("type/t100"), std::string::npos);
    EXPECT_NE(p.CompleteText.find("type/t0"), std::string::npos);
}

TEST_P(AdvHttpModes, RequestHeadersAndTheRequestBodyAreSent)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->RequestHeaders().Add("X-Quorvane: eins");
    h->SetMethod("POST");
    h->SetText("name=wert");
    h->SetURL(Url("echo"));
    Run(*h, p);
    EXPECT_EQ(p.CompleteText.rfind("POST /echo/", 0), 0u) << p.CompleteText;
    EXPECT_NE(p.CompleteText.find("X-Quorvane: eins\r\n"), std::string::npos);
    EXPECT_NE(p.CompleteText.find("Content-Length: 9\r\n"), std::string::npos);
    EXPECT_EQ(p.CompleteText.substr(p.CompleteText.size() - 9), "name=wert");
}

TEST_P(AdvHttpModes, SlowBodyArrivesInPiecesAndWhole)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    std::string chunks;
    int lastPosition = -1;
    bool positionsConsistent = true;
    h->OnDataAvailable = [&](TObject*) {
        ++p.Counts["Data"];
        if (h->ChunkPosition() + h->ChunkSize() != h->BytesRead() || h->ChunkPosition() <= lastPosition)
            positionsConsistent = false;
        lastPosition = h->ChunkPosition();
    };
    h->SetURL(Url("slow", "chunks=4&size=16384&delay=0.15"));
    Run(*h, p);
    // InternetReadFile fills its whole buffer unless the body ends first.
    ASSERT_EQ(p.CompleteText.size(), 4u * 16384u);
    EXPECT_EQ(p.CompleteText.substr(0, 3), "000");
    EXPECT_EQ(p.CompleteText.substr(4 * 16384 - 3), "333");
    EXPECT_GE(p["Data"], 3);
    EXPECT_TRUE(positionsConsistent);
}

TEST_P(AdvHttpModes, ChunkedBodyIsDecoded)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("chunked", "chunks=6&size=1000"));
    Run(*h, p);
    ASSERT_EQ(p.CompleteText.size(), 6000u);
    EXPECT_EQ(p.CompleteText.substr(5990), std::string(10, '5'));
    EXPECT_EQ(p.CompleteText.find("\r\n"), std::string::npos);
}

TEST_P(AdvHttpModes, TwentyMegabyteBodyIsReadWhole)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->OnRequestComplete = [&](TObject*) { ++p.Counts["Complete"]; };
    h->SetURL(Url("big", "mb=20"));
    Run(*h, p, [&] { return p["Complete"] > 0; });
    std::string text = h->Text();
    ASSERT_EQ(text.size(), 20u * 1048576u);
    const std::string pattern = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/";
    for (std::size_t i :
         {std::size_t(0), std::size_t(16383), std::size_t(16384), std::size_t(5000001), text.size() - 1})
        EXPECT_EQ(text[i], pattern[i % 64]) << "at " << i;
}

TEST_P(AdvHttpModes, RedirectIsFollowedAndReported)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    std::string target = "/ok/" + TestTag() + "-target?body=angekommen";
    h->SetURL(Url("redirect", "to=" + target));
    Run(*h, p);
    EXPECT_EQ(p.CompleteText, "angekommen");
    EXPECT_EQ(h->StatusCode(), 200);
    EXPECT_GE(p["Redirect"], 1);
    EXPECT_NE(h->RedirectURL().find("-target"), std::string::npos) << h->RedirectURL();
}

TEST_P(AdvHttpModes, DroppedConnectionEndsTheReadWithWhatArrived)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetRaiseExceptions(false);
    h->SetURL(Url("drop", "first=5000&total=100000"));
    h->Execute(Sync());
    // Either the read ends early (completion) or fails (OnError, and the request waits for Abort).
    EXPECT_TRUE(PumpUntil([&] { return p["Complete"] > 0 || p["Error"] > 0; }));
    std::printf("dropped connection: %s, LastError %d\n", p["Complete"] > 0 ? "completed" : "OnError",
                h->LastError());
    if (p["Complete"] > 0) {
        EXPECT_EQ(p.CompleteText, std::string(5000, 'd'));
    }
    if (h->Busy())
        h->Abort();
    EXPECT_TRUE(PumpUntil([&] { return !h->Busy(); }));
}

TEST_P(AdvHttpModes, BodyOverMaxBodySizeFailsWithoutCompletionAndIsGivenBack)
{
    constexpr std::size_t kLimit = 256 * 1024;
    struct TCase {
        const char* Action;
        const char* Query;
        bool Kept;
    } cases[] = {
        {"chunked", "chunks=-1&size=16384", false}, // never ends
        {"big", "mb=1", false},                     // announces more than the limit
        {"big", "mb=0.25", true},                   // exactly the limit
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Action + std::string("?") + c.Query);
        TAdvHttp* h = NewHttp();
        h->SetMaxBodySize(kLimit);
        TProbe p;
        p.Attach(*h);
        h->SetURL(Url(c.Action, c.Query));
        bool threw = false;
        try {
            h->Execute(Sync());
        } catch (const EInetError& e) {
            threw = true;
            EXPECT_EQ(e.Message(), TAdvHttp::FailureText(kErrorBodyTooLarge));
        }
        EXPECT_TRUE(PumpUntil([&] { return p["Complete"] + p["Error"] > 0; }));
        EXPECT_EQ(p["Complete"], c.Kept ? 1 : 0);
        EXPECT_EQ(threw, Sync() && !c.Kept);
        EXPECT_EQ(h->Text().size(), c.Kept ? kLimit : 0u);
        EXPECT_LE(h->BytesRead(), static_cast<int>(kLimit));
        if (!c.Kept) {
            EXPECT_EQ(p.ErrorCode, kErrorBodyTooLarge);
            EXPECT_FALSE(h->Busy());
        }
        Free(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, AdvHttpModes, ::testing::Values(false, true), ModeName);

// ---- the credentials dialog ----

TEST_F(AdvHttp, CancellingTheCredentialsDialogGivesUp)
{
    TAdvHttp* h = NewHttp();
    h->SetDefaultUi(true);
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("auth", "user=dlg&pass=geheim&realm=" + TestTag()));
    ASSERT_TRUE(h->Execute(false));
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = FindOwnDialog()) != nullptr; }));
    // The dialog belongs to the worker, not to this thread.
    EXPECT_NE(GetWindowThreadProcessId(dialog, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(h->AwaitingUser());
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PumpUntil([&] { return p["Error"] > 0; }));
    EXPECT_FALSE(h->AwaitingUser());
    EXPECT_EQ(p.ErrorCode, ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(p["NeedAuth"], 1);
    EXPECT_EQ(p["Complete"], 0);
    EXPECT_EQ(ServerLog("auth").Count, 1);
    EXPECT_TRUE(h->Busy());
    h->Abort();
}

TEST_F(AdvHttp, CredentialsTypedIntoTheDialogAreSentAgain)
{
    TAdvHttp* h = NewHttp();
    h->SetDefaultUi(true);
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("auth", "user=dlg-user&pass=dlg-pass&realm=" + TestTag(), kHostForDialogCredentials));
    ASSERT_TRUE(h->Execute(false));
    HWND dialog = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (dialog = FindOwnDialog()) != nullptr; }));
    std::vector<HWND> edits;
    EnumChildWindows(
        dialog,
        [](HWND wnd, LPARAM lp) -> BOOL {
            if (rtl::SameText(ClassNameOf(wnd), "Edit"))
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&edits));
    ASSERT_GE(edits.size(), 2u);
    SendMessageW(edits[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"dlg-user"));
    SendMessageW(edits[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"dlg-pass"));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([&] { return p["Complete"] > 0 || p["Error"] > 0; }));
    EXPECT_EQ(p["Complete"], 1);
    EXPECT_EQ(p.CompleteText, "authorized");
    EXPECT_EQ(p["Error"], 0);
}

// ---- failures ----

TEST_F(AdvHttp, UnresolvableHostFiresOnErrorOnTheOwnersThreadAsync)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL("http://no-such-host.invalid/feed.xml");
    EXPECT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return p["Error"] > 0; }));
    PumpFor(200);
    EXPECT_EQ(p["Error"], 1);
    EXPECT_EQ(p.ErrorCode, ERROR_INTERNET_NAME_NOT_RESOLVED);
    EXPECT_EQ(p.ErrorThread, GetCurrentThreadId());
    EXPECT_EQ(p["Complete"], 0);
    EXPECT_TRUE(h->Busy());
    h->Abort();
    EXPECT_FALSE(h->Busy());
}

TEST_F(AdvHttp, UnresolvableHostRaisesOrReturnsFalseSync)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL("http://no-such-host.invalid/feed.xml");
    try {
        h->Execute(true);
        FAIL() << "no exception";
    } catch (const EInetError& e) {
        EXPECT_EQ(e.Message(), TAdvHttp::ErrorText(ERROR_INTERNET_NAME_NOT_RESOLVED));
    }
    EXPECT_EQ(p["Error"], 1);
    EXPECT_TRUE(h->Busy());
    h->Abort();
    h->SetRaiseExceptions(false);
    EXPECT_FALSE(h->Execute(true));
    EXPECT_EQ(p["Error"], 2);
    EXPECT_EQ(h->LastError(), ERROR_INTERNET_NAME_NOT_RESOLVED);
}

int RefusedPort()
{
    // A port that was free a moment ago: nothing listens there.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

TEST_F(AdvHttp, RefusedConnectionFiresOnErrorAsyncAndRaisesSync)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x");
    EXPECT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return p["Error"] > 0; }));
    EXPECT_EQ(p.ErrorCode, ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(p["Complete"], 0);
    h->Abort();
    EXPECT_THROW(h->Execute(true), EInetError);
    EXPECT_EQ(h->LastError(), ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(p["Complete"], 0);
}

TEST_F(AdvHttp, HeaderBlockOverItsBufferFailsTheHeaderReadSync)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("ok", "body=first"));
    ASSERT_TRUE(h->Execute(true));
    ASSERT_EQ(p.CompleteText, "first");
    h->SetURL(Url("longheader", "len=9000"));
    EXPECT_THROW(h->Execute(true), EInetError);
    EXPECT_EQ(p["Error"], 1);
    EXPECT_EQ(p.ErrorCode, ERROR_INSUFFICIENT_BUFFER);
    // The completion still fires, with no body and the previous response's header lines.
    EXPECT_EQ(p["Complete"], 2);
    EXPECT_EQ(p.CompleteText, "");
    EXPECT_EQ(h->ResponseHeaders().Strings(0), "HTTP/1.1 200 OK");
    EXPECT_NE(h->ResponseHeaders().Text().find("Content-Length: 5"), std::string::npos);
    EXPECT_TRUE(h->Busy());
    h->Abort();
    // Without exceptions the header read is dropped and the body read.
    h->SetRaiseExceptions(false);
    EXPECT_TRUE(h->Execute(true));
    EXPECT_EQ(p.CompleteText, "long header");
    EXPECT_FALSE(h->Busy());
}

TEST_F(AdvHttp, HeaderBlockOverItsBufferAsyncCompletesAndStaysBusy)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("longheader", "len=9000"));
    EXPECT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return p["Complete"] > 0; }));
    EXPECT_EQ(p["Error"], 1);
    EXPECT_EQ(p.CompleteText, "");
    EXPECT_TRUE(h->Busy());
    h->Abort();
    // The worker may still be on its way out; it closes the request for the late Abort.
    EXPECT_TRUE(PumpUntil([&] { return !h->Busy(); }));
}

// ---- aborting and destruction ----

TEST_F(AdvHttp, AbortWhileWaitingForAReadCompletesWithTheBytesSoFar)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    // One full chunk arrives, the next read waits for the rest of the stalled body.
    h->SetURL(Url("stall", "first=20000&hold=20"));
    ASSERT_TRUE(h->Execute(false));
    ASSERT_TRUE(PumpUntil([&] { return h->BytesRead() >= 16384; }));
    PumpFor(200);
    EXPECT_EQ(p["Complete"], 0);
    h->Abort();
    EXPECT_TRUE(PumpUntil([&] { return p["Complete"] > 0; }));
    EXPECT_EQ(p.CompleteText, std::string(16384, 's'));
    EXPECT_EQ(p.CompleteLastError, ERROR_IO_PENDING);
    EXPECT_FALSE(p.CompleteBusy);
    EXPECT_FALSE(h->Busy());
}

TEST_F(AdvHttp, AbortBeforeTheSendCompletesGivesNoCompletion)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("late", "hold=1"));
    ASSERT_TRUE(h->Execute(false));
    PumpFor(100);
    h->Abort();
    EXPECT_FALSE(h->Busy());
    PumpFor(1500);
    EXPECT_EQ(p["Complete"], 0);
    EXPECT_EQ(p["Data"], 0);
}

TEST_F(AdvHttp, ExecuteRightAfterAbortKeepsTheOldWorkerApart)
{
    TAdvHttp* h = NewHttp();
    std::vector<std::string> completed;
    h->OnRequestComplete = [&](TObject*) { completed.push_back(h->Text()); };
    h->SetURL(Url("stall", "first=20000&hold=20"));
    ASSERT_TRUE(h->Execute(false));
    ASSERT_TRUE(PumpUntil([&] { return h->BytesRead() >= 16384; }));
    h->Abort();
    h->SetURL(Url("ok", "body=zweite"));
    ASSERT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return completed.size() >= 2; }));
    PumpFor(200);
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0], std::string(16384, 's'));
    EXPECT_EQ(completed[1], "zweite");
    EXPECT_FALSE(h->Busy());
}

TEST_F(AdvHttp, ExecuteFromOnDataAvailableEndsTheSynchronousReadItInterrupts)
{
    for (bool nestedSync : {true, false}) {
        SCOPED_TRACE(nestedSync ? "nested synchronous" : "nested asynchronous");
        TAdvHttp* h = NewHttp();
        std::vector<std::string> completed;
        bool nested = false;
        h->OnRequestComplete = [&](TObject*) { completed.push_back(h->Text()); };
        h->OnDataAvailable = [&](TObject*) {
            if (!nested) {
                nested = true;
                h->SetURL(Url("ok", "body=zweite"));
                h->Execute(nestedSync);
            }
        };
        h->SetURL(Url("slow", "chunks=4&size=16384&delay=0.05"));
        EXPECT_TRUE(h->Execute(true));
        EXPECT_TRUE(PumpUntil([&] { return !completed.empty(); }));
        PumpFor(300);
        // The interrupted request reports nothing after the one that replaced it started.
        EXPECT_EQ(completed, std::vector<std::string>{"zweite"});
        EXPECT_FALSE(h->Busy());
        Free(h);
    }
}

TEST_F(AdvHttp, DestroyingWhileBusyNeitherHangsNorCrashes)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("stall", "first=20000&hold=20"));
    ASSERT_TRUE(h->Execute(false));
    ASSERT_TRUE(PumpUntil([&] { return h->BytesRead() >= 16384; }));
    DWORD start = GetTickCount();
    Free(h);
    // Far below the server's 20 s hold, with room for a loaded machine.
    EXPECT_LT(GetTickCount() - start, 10000u);
    PumpFor(300);
    EXPECT_EQ(p["Complete"], 0);
    // Destroyed before the send completed.
    TAdvHttp* g = NewHttp();
    g->SetURL(Url("late", "hold=1"));
    ASSERT_TRUE(g->Execute(false));
    Free(g);
    PumpFor(1500);
}

TEST_F(AdvHttp, DestroyingFromItsOwnHandlersNeitherHangsNorCrashes)
{
    // From OnDataAvailable, delivered by the worker.
    TAdvHttp* h = NewHttp();
    bool freed = false;
    h->OnDataAvailable = [&](TObject*) {
        if (!freed) {
            freed = true;
            Free(h);
        }
    };
    h->SetURL(Url("slow", "chunks=4&size=16384&delay=0.1"));
    ASSERT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return freed; }));
    PumpFor(500);
    // From a status event, delivered by WinInet's thread.
    TAdvHttp* g = NewHttp();
    bool freedG = false;
    g->OnRequestSent = [&](TObject*) {
        if (!freedG) {
            freedG = true;
            Free(g);
        }
    };
    g->SetURL(Url("ok"));
    ASSERT_TRUE(g->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return freedG; }));
    PumpFor(500);
    // From OnRequestComplete in synchronous mode.
    TAdvHttp* s = NewHttp();
    s->OnRequestComplete = [&](TObject*) { Free(s); };
    s->SetURL(Url("ok"));
    EXPECT_FALSE(s->Execute(true));
}

TEST_F(AdvHttp, DestroyingWhileADeliveryIsUnderWayCompletesIt)
{
    // A second component's handler destroys the first while the first's worker waits to deliver.
    TAdvHttp* h = NewHttp();
    TAdvHttp* other = NewHttp();
    int data = 0;
    h->OnDataAvailable = [&](TObject*) { ++data; };
    h->SetURL(Url("slow", "chunks=3&size=16384&delay=0.05"));
    other->OnRequestComplete = [&](TObject*) {
        // Meanwhile h's worker is blocked sending its next event to this thread.
        Sleep(300);
        Free(h);
        h = nullptr;
    };
    other->SetURL(Url("ok"));
    ASSERT_TRUE(h->Execute(false));
    ASSERT_TRUE(PumpUntil([&] { return data > 0; }));
    ASSERT_TRUE(other->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return h == nullptr; }));
    PumpFor(300);
}

TEST_F(AdvHttp, ExceptionFromOnRequestCompleteEndsTheWorkerAndTheProgramGoesOn)
{
    TAdvHttp* h = NewHttp();
    int completes = 0;
    h->SetURL(Url("ok"));
    // A first request brings up WinInet's own threads; then the count of threads is taken.
    h->OnRequestComplete = [&](TObject*) { ++completes; };
    ASSERT_TRUE(h->Execute(false));
    ASSERT_TRUE(PumpUntil([&] { return completes == 1; }));
    PumpFor(300);
    int threads = ThreadCount();
    h->OnRequestComplete = [&](TObject*) {
        ++completes;
        throw Exception("Fehler im Handler");
    };
    ASSERT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return completes == 2; }));
    EXPECT_FALSE(h->Busy());
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threads; }));
    // The component takes the next request as usual.
    h->OnRequestComplete = [&](TObject*) { ++completes; };
    ASSERT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return completes == 3; }));
    EXPECT_EQ(h->Text(), "hello");
}

TEST_F(AdvHttp, ExceptionFromOnRequestCompleteLeavesExecuteSync)
{
    TAdvHttp* h = NewHttp();
    h->OnRequestComplete = [&](TObject*) { throw Exception("Fehler im Handler"); };
    h->SetURL(Url("ok"));
    try {
        h->Execute(true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Fehler im Handler");
    }
    EXPECT_FALSE(h->Busy());
    h->SetRaiseExceptions(false);
    EXPECT_FALSE(h->Execute(true));
}

// ---- threads and the event window ----

TEST_F(AdvHttp, EventsRunOnTheOwnersThreadWhenTheOwnerIsAWindow)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("ok"));
    ASSERT_TRUE(h->Execute(false));
    ASSERT_TRUE(PumpUntil([&] { return p["Complete"] > 0; }));
    EXPECT_EQ(p.CompleteThread, GetCurrentThreadId());
    EXPECT_FALSE(p.OffOwnerThread);
}

TEST_F(AdvHttp, EventsRunOnTheFiringThreadWithoutAWindowOwner)
{
    TAdvHttp* h = NewHttp(false);
    std::atomic<int> complete{0};
    std::atomic<DWORD> thread{0};
    std::atomic<bool> statusOffThread{false};
    h->OnRequestSent = [&](TObject*) {
        if (GetCurrentThreadId() != GetWindowThreadProcessId(Form->Handle(), nullptr))
            statusOffThread = true;
    };
    h->OnRequestComplete = [&](TObject*) {
        thread = GetCurrentThreadId();
        ++complete;
    };
    h->SetURL(Url("ok"));
    ASSERT_TRUE(h->Execute(false));
    ASSERT_TRUE(PumpUntil([&] { return complete > 0; }));
    EXPECT_NE(thread, GetCurrentThreadId());
    EXPECT_TRUE(statusOffThread);
    EXPECT_EQ(TAdvHttp::EventWindow(), nullptr);
}

TEST_F(AdvHttp, ComponentsShareOneEventWindowThatGoesWithTheLast)
{
    EXPECT_EQ(TAdvHttp::EventWindow(), nullptr);
    TAdvHttp* a = new TAdvHttp(Form);
    HWND wnd = TAdvHttp::EventWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(ClassNameOf(wnd), "TAdvHttpWindow");
    EXPECT_FALSE(IsWindowVisible(wnd));
    TAdvHttp* b = new TAdvHttp(Form);
    EXPECT_EQ(TAdvHttp::EventWindow(), wnd);
    Free(a);
    EXPECT_EQ(TAdvHttp::EventWindow(), wnd);
    EXPECT_TRUE(IsWindow(wnd));
    Free(b);
    EXPECT_EQ(TAdvHttp::EventWindow(), nullptr);
    EXPECT_FALSE(IsWindow(wnd));
}

// ---- sessions ----

TEST_F(AdvHttp, UserAgentWrittenWithASessionOpenReopensIt)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("echo"));
    ASSERT_TRUE(h->Execute(true));
    EXPECT_NE(p.CompleteText.find("User-Agent: Lindqar WinInet Component"), std::string::npos);
    h->SetUserAgent("Quorvane-Test/2");
    ASSERT_TRUE(h->Execute(true));
    EXPECT_NE(p.CompleteText.find("User-Agent: Quorvane-Test/2"), std::string::npos) << p.CompleteText;
}

TEST_F(AdvHttp, ProxyWrittenWithASessionOpenTakesEffectAtOnce)
{
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("ok"));
    ASSERT_TRUE(h->Execute(true));
    EXPECT_EQ(p.CompleteStatus, 200);
    h->SetProxy("127.0.0.1:" + std::to_string(Servers().Proxy));
    h->SetURL(ProxiedUrl("ok"));
    h->SetRaiseExceptions(false);
    h->Execute(true);
    EXPECT_EQ(h->StatusCode(), 407);
    h->Abort();
}

// ---- endurance ----

TEST_F(AdvHttp, ManyRequestsAndAbortsLeaveNoHandlesOrThreadsBehind)
{
    TAdvHttp* h = NewHttp();
    int completes = 0;
    h->OnRequestComplete = [&](TObject*) { ++completes; };
    h->SetURL(Url("ok"));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(h->Execute(false));
        ASSERT_TRUE(PumpUntil([&] { return completes == i + 1; }));
    }
    PumpFor(300);
    int handles0 = HandleCount(), threads0 = ThreadCount();
    completes = 0;
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(h->Execute(false));
        ASSERT_TRUE(PumpUntil([&] { return completes == i + 1; })) << "request " << i;
    }
    PumpFor(300);
    int handles1 = HandleCount(), threads1 = ThreadCount();
    completes = 0;
    // The rest of each body follows 0.3 s later, so WinInet finishes the connections it still
    // reads on after the abort and keeps them for reuse; a server that dropped them would leave
    // their sockets in Wine's pool of kept connections for about a minute.
    h->SetURL(Url("slow", "chunks=2&size=16384&delay=0.3"));
    auto abortCycles = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            ASSERT_TRUE(h->Execute(false));
            ASSERT_TRUE(PumpUntil([&] { return h->BytesRead() >= 16384; })) << "cycle " << i;
            h->Abort();
            ASSERT_TRUE(PumpUntil([&] { return completes == i + 1; })) << "cycle " << i;
        }
        // The reads WinInet carries on with end with their bodies; its pool threads retire when
        // idle for a while.
        PumpUntil([&] { return TAdvHttp::LiveRequestRecords() == 0 && ThreadCount() <= threads0 + 2; }, 20000);
        PumpFor(500);
    };
    abortCycles(0, 100);
    // The sockets of connections Wine keeps in its pool after an abort come and go with its timing.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    auto socketless = [&] { return HandleCount(reinterpret_cast<HANDLE>(probe)); };
    int handles2 = socketless(), threads2 = ThreadCount();
    abortCycles(100, 100);
    int handles3 = socketless(), threads3 = ThreadCount();
    closesocket(probe);
    std::printf("handles %d -> %d after 500 requests -> %d after 100 aborts -> %d after 200; "
                "threads %d -> %d -> %d -> %d; request records alive %d\n",
                handles0, handles1, handles2, handles3, threads0, threads1, threads2, threads3,
                TAdvHttp::LiveRequestRecords());
    RecordProperty("handles", std::to_string(handles0) + "/" + std::to_string(handles1) + "/" +
                                  std::to_string(handles2) + "/" + std::to_string(handles3));
    EXPECT_LE(handles1, handles0 + 5);
    EXPECT_LE(threads1, threads0 + 2);
    // The second hundred of aborts adds nothing; what the first left is WinInet's pool of kept
    // connections (one socket each), which it keeps for about a minute.
    EXPECT_LE(handles3, handles2 + 5);
    EXPECT_LE(threads3, threads2 + 2);
    EXPECT_LE(threads3, threads0 + 2);
    EXPECT_EQ(TAdvHttp::LiveRequestRecords(), 0);
}

} // namespace

namespace {

// ---- how a body ended, time-outs, the dialog and the event window's class ----

TEST_F(AdvHttp, BodyEndTellsAWholeBodyFromOneCutShort)
{
    const struct {
        const char *Action, *Query;
        bool AbortInData;
        std::size_t Limit;
        TBodyEnd End;
    } cases[] = {
        {"ok", "body=ganz", false, 0, beComplete},
        {"slow", "chunks=3&size=16384&delay=0.3", true, 0, beAborted},
        {"big", "mb=1", false, 65536, beTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        TAdvHttp* h = NewHttp();
        TProbe p;
        p.Attach(*h);
        h->OnDataAvailable = [&, h](TObject*) {
            if (c.AbortInData)
                h->Abort();
        };
        h->SetMaxBodySize(c.Limit);
        h->SetURL(Url(c.Action, c.Query));
        ASSERT_TRUE(h->Execute(false));
        ASSERT_TRUE(PumpUntil([&] { return p["Complete"] + p["Error"] > 0; }));
        EXPECT_EQ(h->BodyEnd(), c.End);
        // An abort between two reads leaves no error behind: only BodyEnd says the body is cut.
        if (c.AbortInData) {
            EXPECT_EQ(p.CompleteLastError, 0);
        }
        Free(h);
    }
}

TEST_F(AdvHttp, ASilentServerAStalledBodyAndATrickleTimeOut)
{
    const struct {
        const char *Action, *Query;
        int Stall, Total;
        TBodyEnd End;
    } cases[] = {
        {"late", "hold=20", 1000, 60000, beNone},
        {"stall", "first=20000&hold=20", 1000, 60000, beFailed},
        {"trickle", "every=0.2&total=100", 60000, 2000, beFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        TAdvHttp* h = NewHttp();
        TProbe p;
        p.Attach(*h);
        h->SetStallTimeout(c.Stall);
        h->SetTotalTimeout(c.Total);
        h->SetURL(Url(c.Action, c.Query));
        const DWORD start = GetTickCount();
        ASSERT_TRUE(h->Execute(false));
        ASSERT_TRUE(PumpUntil([&] { return p["Error"] > 0; }, 15000));
        const DWORD took = GetTickCount() - start;
        EXPECT_FALSE(h->Busy());
        EXPECT_GE(took, static_cast<DWORD>(std::min(c.Stall, c.Total)) - 100);
        EXPECT_LT(took, static_cast<DWORD>(std::min(c.Stall, c.Total)) + 5000);
        EXPECT_EQ(p.ErrorCode, ERROR_INTERNET_TIMEOUT);
        EXPECT_EQ(h->BodyEnd(), c.End);
        PumpFor(200);
        EXPECT_EQ(p["Complete"], 0);
        EXPECT_EQ(p["Error"], 1);
        Free(h);
    }
    EXPECT_EQ(TAdvHttp::FailureText(ERROR_INTERNET_TIMEOUT).rfind("Zeitüberschreitung", 0), 0u);
}

// The credentials dialog of one request does not hold up the next one, nor the component's end.
// (Without a window manager Wine takes two seconds to take a dialog off the screen of Xvfb; the
// destructor waits for that, Abort and Execute do not.)
TEST_F(AdvHttp, AbortExecuteAndDestructionCloseTheCredentialsDialog)
{
    for (const std::string end : {"abort", "execute", "destroy"}) {
        SCOPED_TRACE(end);
        TAdvHttp* h = NewHttp();
        h->SetDefaultUi(true);
        TProbe p;
        p.Attach(*h);
        h->SetURL(Url("auth", "user=zu&pass=spaet&realm=" + TestTag() + end));
        ASSERT_TRUE(h->Execute(false));
        HWND dialog = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (dialog = FindOwnDialog()) != nullptr; }, 5000));
        ASSERT_TRUE(h->AwaitingUser());
        const DWORD start = GetTickCount();
        if (end == "abort") {
            h->Abort();
        } else if (end == "execute") {
            h->SetURL(Url("ok", "body=weiter"));
            ASSERT_TRUE(h->Execute(false));
        } else {
            Free(h);
            h = nullptr;
        }
        EXPECT_LT(GetTickCount() - start, end == "destroy" ? 6000u : 500u);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 1000));
        if (!h)
            continue;
        EXPECT_TRUE(PumpUntil([&] { return !h->AwaitingUser() && !h->Busy(); }, 6000));
        PumpFor(200);
        EXPECT_EQ(p["Error"], 0); // the cancelled dialog of an aborted request reports nothing
        EXPECT_EQ(p["Complete"], end == "execute" ? 1 : 0);
        if (end == "execute") {
            EXPECT_EQ(p.CompleteText, "weiter");
        }
        Free(h);
    }
}

TEST_F(AdvHttp, AnEventWindowClassOfAnotherProcedureIsRegisteredAgain)
{
    ASSERT_EQ(TAdvHttp::EventWindow(), nullptr);
    const std::wstring className = rtl::Utf8ToWide(kHttpWindowClass);
    UnregisterClassW(className.c_str(), GetModuleHandleW(nullptr));
    WNDCLASSW foreign = {};
    foreign.lpfnWndProc = DefWindowProcW;
    foreign.hInstance = GetModuleHandleW(nullptr);
    foreign.lpszClassName = className.c_str();
    ASSERT_NE(RegisterClassW(&foreign), 0);
    // Through a class with another procedure the completion would never run.
    TAdvHttp* h = NewHttp();
    TProbe p;
    p.Attach(*h);
    h->SetURL(Url("ok"));
    ASSERT_TRUE(h->Execute(false));
    EXPECT_TRUE(PumpUntil([&] { return p["Complete"] > 0; }, 5000));
    EXPECT_EQ(p.CompleteText, "hello");
}

} // namespace
