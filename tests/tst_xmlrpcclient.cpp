// The XML-RPC client against the simulated driver: request bytes, response
// headers, keep-alive, TLS with Basic authentication, time limits, faults,
// and a call ended from another thread.

#include "DriverSimulator.h"
#include "NEXmlRpcClient.h"
#include "XmlRpcClient.h"
#include "XmlRpcErrorHandler.h"
#include "XmlRpcUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcValue;

namespace {

// Collects the transport's error texts instead of printing them.
class ErrorCapture : public XmlRpc::XmlRpcErrorHandler
{
public:
    ErrorCapture() : m_previous(XmlRpcUtil::getErrorHandler()) { XmlRpcUtil::setErrorHandler(this); }
    ~ErrorCapture() override { XmlRpcUtil::setErrorHandler(m_previous); }

    void error(const char *msg) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.emplace_back(msg);
    }
    bool contains(const std::string &text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string &e : m_errors)
            if (e.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string all() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string joined;
        for (const std::string &e : m_errors)
            joined += e + "\n";
        return joined;
    }

private:
    XmlRpc::XmlRpcErrorHandler *m_previous;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_errors;
};

// Exposes the protected steps that build and read the HTTP exchange.
class ClientProbe : public XmlRpcClient
{
public:
    using XmlRpcClient::XmlRpcClient;

    std::string request(const char *method, const XmlRpcValue &params)
    {
        generateRequest(method, params);
        return _request;
    }
    // Feeds header bytes as if read from the socket.
    bool header(const std::string &bytes, bool eof = false)
    {
        _header = bytes;
        _eof = eof;
        return parseHeader();
    }
    int contentLength() const { return _contentLength; }
    const std::string &body() const { return _response; }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.errorString(); }

    std::string port() const { return std::to_string(sim.port()); }

    DriverSimulator sim{DriverSimulator::Plain};
    ErrorCapture errors;
};

} // namespace

TEST(XmlRpcRequest, PingHasNoParamsAndExactSize)
{
    ClientProbe client("127.0.0.1", 9333);
    const std::string request = client.request("PING", XmlRpcValue());
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<methodCall><methodName>PING</methodName>\r\n</methodCall>\r\n";
    const std::string header = "POST /RPC2 HTTP/1.1\r\n"
                               "User-Agent: XMLRPC++ 0.8\r\n"
                               "Host: 127.0.0.1:9333\r\n"
                               "Content-Type: text/xml\r\n"
                               "Content-length: 98\r\n\r\n";
    EXPECT_EQ(body.size(), 98u);
    EXPECT_EQ(header.size(), 115u);
    EXPECT_EQ(request, header + body);
    EXPECT_EQ(request.size(), 213u);
}

TEST(XmlRpcRequest, ArrayParamsBecomeOneParamEach)
{
    ClientProbe client("127.0.0.1", 9333, "/custom");
    XmlRpcValue three;
    three[0] = 1;
    three[1] = "two";
    three[2] = 3.0;
    const std::string request = client.request("M", three);
    EXPECT_EQ(request.rfind("POST /custom HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("<params><param><value><i4>1</i4></value></param>"
                           "<param><value>two</value></param>"
                           "<param><value><double>3.000000</double></value></param></params>"),
              std::string::npos);

    XmlRpcValue record;
    record["a"] = 1;
    record["b"] = true;
    const std::string one = client.request("M", record);
    EXPECT_NE(one.find("<params><param><value><struct>"), std::string::npos);
    EXPECT_EQ(one.find("<param>", one.find("<param>") + 1), std::string::npos);
}

TEST(XmlRpcRequest, BasicAuthorizationOnlyWithLogin)
{
    ClientProbe plain("10.0.0.1", 80);
    EXPECT_EQ(plain.request("PING", XmlRpcValue()).find("Authorization"), std::string::npos);

    ClientProbe tls("10.0.0.1", 80, "Aladdin", "open sesame", "", true);
    const std::string request = tls.request("PING", XmlRpcValue());
    EXPECT_NE(request.find("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"), std::string::npos);
    // A long pair still fits one header line.
    ClientProbe longer("10.0.0.1", 80, std::string(60, 'u').c_str(), std::string(60, 'p').c_str(), "", true);
    const std::string longRequest = longer.request("PING", XmlRpcValue());
    const size_t start = longRequest.find("Authorization: Basic ");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(longRequest.find("\r\n", start) - start, std::string("Authorization: Basic ").size() + 164);
}

TEST(XmlRpcResponseHeader, ContentLengthAndBodyStart)
{
    ClientProbe client("127.0.0.1", 9333);
    // Header names match without regard to case; colon and one space are required.
    for (const char *name : {"Content-length: ", "content-length: ", "CONTENT-LENGTH: ", "Content-Length: "}) {
        ASSERT_TRUE(client.header(std::string("HTTP/1.1 200 OK\r\n") + name + "5\r\n\r\nhello")) << name;
        EXPECT_EQ(client.contentLength(), 5) << name;
        EXPECT_EQ(client.body(), "hello");
        EXPECT_EQ(client.connectionState(), XmlRpcClient::READ_RESPONSE);
    }
    ErrorCapture errors;
    EXPECT_FALSE(client.header("HTTP/1.1 200 OK\r\nContent-length:5\r\n\r\nhello"));
    EXPECT_TRUE(errors.contains("Error XmlRpcClient::readHeader: No Content-length specified"));

    // Bare line feeds end the header as well.
    ASSERT_TRUE(client.header("HTTP/1.1 200 OK\nContent-length: 2\n\nok"));
    EXPECT_EQ(client.body(), "ok");

    // An interim answer is stepped over; the real header is used.
    ASSERT_TRUE(client.header("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-length: 3\r\n\r\nabc"));
    EXPECT_EQ(client.contentLength(), 3);
    EXPECT_EQ(client.body(), "abc");
}

TEST(XmlRpcResponseHeader, IncompleteAndInvalidHeaders)
{
    ErrorCapture errors;
    ClientProbe client("127.0.0.1", 9333);
    // No blank line yet: keep reading, unless the peer has closed.
    EXPECT_TRUE(client.header("HTTP/1.1 200 OK\r\nContent-length: 5\r\n"));
    EXPECT_FALSE(client.header("HTTP/1.1 200 OK\r\nContent-length: 5\r\n", true));
    EXPECT_TRUE(errors.contains("Error in XmlRpcClient::readHeader: EOF while reading header"));

    EXPECT_FALSE(client.header("HTTP/1.1 200 OK\r\nContent-length: 0\r\n\r\nx"));
    EXPECT_TRUE(errors.contains("Invalid Content-length specified (0)."));
    EXPECT_FALSE(client.header("HTTP/1.1 200 OK\r\nContent-length: -3\r\n\r\nx"));
    EXPECT_TRUE(errors.contains("Invalid Content-length specified (-3)."));
}

TEST_F(ClientTest, PingOverKeepAliveConnection)
{
    XmlRpcClient client("127.0.0.1", sim.port());
    for (int i = 0; i < 3; ++i) {
        XmlRpcValue result;
        ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
        EXPECT_TRUE(result.valid());
        EXPECT_FALSE(client.isFault());
        EXPECT_EQ(client.connectionState(), XmlRpcClient::IDLE);
    }
    EXPECT_TRUE(sim.waitForRequestsServed(3, 2000));
    EXPECT_EQ(sim.connectionsAccepted(), 1u);

    // What arrived is exactly what the client generated.
    ClientProbe probe("127.0.0.1", sim.port());
    EXPECT_EQ(sim.lastRequest(), probe.request("PING", XmlRpcValue()));
}

TEST_F(ClientTest, ParamsAndResultTravelIntact)
{
    sim.registerMethod("ECHO", [](const XmlRpcValue &params) { return params; });
    XmlRpcValue params;
    params[0]["text"] = "<&'\">";
    params[0]["list"][0] = 7;
    params[0]["list"][1] = false;
    params[0]["bytes"] = XmlRpcValue("\x01\x02\xff", 3);
    params[1] = -12;
    XmlRpcClient client("127.0.0.1", sim.port());
    XmlRpcValue result;
    ASSERT_TRUE(client.execute("ECHO", params, result, 5.0)) << errors.all();
    EXPECT_EQ(result, params);
}

TEST_F(ClientTest, ReconnectsOnceWhenIdleConnectionWasDropped)
{
    sim.setCloseAfterResponse(true);
    XmlRpcClient client("127.0.0.1", sim.port());
    XmlRpcValue result;
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    ASSERT_TRUE(sim.waitForOpenConnections(0, 2000));
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_TRUE(sim.waitForRequestsServed(2, 2000));
    EXPECT_EQ(sim.connectionsAccepted(), 2u);
}

TEST_F(ClientTest, InterimContinueAndMissingLength)
{
    XmlRpcClient client("127.0.0.1", sim.port());
    XmlRpcValue result;
    sim.setSendContinue(true);
    EXPECT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();

    sim.resetMisbehaviour();
    sim.setContentLengthMode(SimResponse::LengthOmitted);
    EXPECT_FALSE(client.execute("PING", XmlRpcValue(), result, 5.0));
    EXPECT_TRUE(errors.contains("Error XmlRpcClient::readHeader: No Content-length specified"));

    sim.setContentLengthMode(SimResponse::LengthZero);
    EXPECT_FALSE(client.execute("PING", XmlRpcValue(), result, 5.0));
    EXPECT_TRUE(errors.contains("Invalid Content-length specified (0)."));

    // The client recovers with a new connection once the driver behaves.
    sim.resetMisbehaviour();
    EXPECT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
}

TEST_F(ClientTest, FaultResponseIsAResult)
{
    sim.setFaultResponses(1, 42, "no such thing");
    XmlRpcClient client("127.0.0.1", sim.port());
    XmlRpcValue result;
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_TRUE(client.isFault());
    EXPECT_EQ(result["faultCode"], XmlRpcValue(42));
    EXPECT_EQ(result["faultString"], XmlRpcValue("no such thing"));

    // Unknown methods are faults too; the next good call clears the flag.
    ASSERT_TRUE(client.execute("NO_SUCH_METHOD", XmlRpcValue(), result, 5.0));
    EXPECT_TRUE(client.isFault());
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0));
    EXPECT_FALSE(client.isFault());
}

TEST_F(ClientTest, TimeLimitEndsCallWhileReadingHeader)
{
    sim.setNeverAnswer(true);
    NEXmlRpcClient client("127.0.0.1", sim.port());
    XmlRpcValue result;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.execute("PING", XmlRpcValue(), result, 0.5));
    const double elapsed = secondsSince(start);
    EXPECT_GE(elapsed, 0.45);
    EXPECT_LT(elapsed, 3.0);
    EXPECT_EQ(client.connectionState(), XmlRpcClient::READ_HEADER);
    EXPECT_FALSE(result.valid());
    // A time limit is not a broken connection.
    EXPECT_EQ(client.executeResult(), ExecOk);

    // The next call starts over on a new connection.
    sim.setNeverAnswer(false);
    EXPECT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
}

TEST_F(ClientTest, SecondCallAndCloseFromAnotherThread)
{
    sim.setNeverAnswer(true);
    NEXmlRpcClient client("127.0.0.1", sim.port());
    auto call = std::async(std::launch::async, [&client] {
        XmlRpcValue result;
        return client.execute("PING", XmlRpcValue(), result, 30.0);
    });
    ASSERT_TRUE(sim.waitForRequestsReceived(1, 5000));

    // Only one call at a time: the second fails at once.
    XmlRpcValue result;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.execute("PING", XmlRpcValue(), result, 30.0));
    EXPECT_LT(secondsSince(start), 0.2);

    // close() from here ends the call in flight promptly.
    const auto closing = std::chrono::steady_clock::now();
    client.close();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_FALSE(call.get());
    EXPECT_LT(secondsSince(closing), 1.0);
    EXPECT_EQ(client.executeResult(), ExecConnectionError);
    EXPECT_EQ(client.connectionState(), XmlRpcClient::NO_CONNECTION);

    // The client is usable again afterwards.
    sim.setNeverAnswer(false);
    client.setExecuteResult(ExecOk);
    EXPECT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
}

TEST_F(ClientTest, RefusedConnectionIsAConnectionError)
{
    const int port = sim.port();
    sim.stop();
    NEXmlRpcClient client("127.0.0.1", port);
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("PING", XmlRpcValue(), result, 2.0));
    EXPECT_EQ(client.executeResult(), ExecConnectionError);
    EXPECT_TRUE(errors.contains("could not connect to server")) << errors.all();
}

class TlsClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()) << sim.errorString(); }

    XmlRpcClient *client(const char *login, const char *password, const std::string &cert)
    {
        m_client.reset(new XmlRpcClient("127.0.0.1", sim.port(), login, password, cert.c_str(), true));
        return m_client.get();
    }

    DriverSimulator sim{DriverSimulator::Tls};
    ErrorCapture errors;
    std::unique_ptr<XmlRpcClient> m_client;
};

TEST_F(TlsClientTest, BasicAuthenticationEndToEnd)
{
    const std::string login = DriverSimulator::defaultLogin();
    const std::string password = DriverSimulator::defaultPassword();
    XmlRpcClient *good = client(login.c_str(), password.c_str(), DriverSimulator::defaultCaFile());
    XmlRpcValue result;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(good->execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_EQ(sim.connectionsAccepted(), 1u);
    EXPECT_NE(sim.lastRequest().find("\r\nAuthorization: Basic "), std::string::npos);

    // Wrong credentials: the driver refuses before any methodResponse.
    XmlRpcClient *bad = client(login.c_str(), "wrong", DriverSimulator::defaultCaFile());
    EXPECT_FALSE(bad->execute("PING", XmlRpcValue(), result, 5.0));
}

TEST_F(TlsClientTest, DroppedConnectionIsReopenedWithNewHandshake)
{
    sim.setCloseAfterResponse(true);
    const std::string login = DriverSimulator::defaultLogin();
    const std::string password = DriverSimulator::defaultPassword();
    XmlRpcClient *c = client(login.c_str(), password.c_str(), DriverSimulator::defaultCaFile());
    XmlRpcValue result;
    ASSERT_TRUE(c->execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    ASSERT_TRUE(sim.waitForOpenConnections(0, 2000));
    ASSERT_TRUE(c->execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_EQ(sim.connectionsAccepted(), 2u);
}

TEST_F(TlsClientTest, MissingCertificateFileFailsSetUp)
{
    XmlRpcClient *c = client("a", "b", "/nonexistent/cert.pem");
    XmlRpcValue result;
    EXPECT_FALSE(c->execute("PING", XmlRpcValue(), result, 5.0));
    EXPECT_TRUE(errors.contains("XmlRpcSocket::enableSSL: unable to load or verify certificate"));
    EXPECT_TRUE(errors.contains("XmlRpcClient::doConnect: unable to enable SSL"));
    EXPECT_EQ(sim.connectionsAccepted(), 0u);
}

TEST_F(TlsClientTest, PlainClientAgainstTlsDriverFails)
{
    XmlRpcClient plain("127.0.0.1", sim.port());
    XmlRpcValue result;
    EXPECT_FALSE(plain.execute("PING", XmlRpcValue(), result, 2.0));
}
