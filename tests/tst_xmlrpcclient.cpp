// The XML-RPC client against the simulated driver: request bytes, response
// headers, keep-alive, TLS with Basic authentication, the check of the
// driver's certificate, time limits in every phase, faults, hostile nesting,
// and a call ended from another thread.

#include "DriverSimulator.h"
#include "ErrorCapture.h"
#include "RawServer.h"
#include "NEXmlRpcClient.h"
#include "XmlRpcClient.h"
#include "XmlRpcErrorHandler.h"
#include "XmlRpcUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcValue;

namespace {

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

// levels arrays around an int: the text of a hostile, deeply nested value.
std::string nestedArrays(int levels)
{
    std::string xml;
    xml.reserve(static_cast<size_t>(levels) * 43 + 32);
    for (int i = 0; i < levels; ++i)
        xml += "<value><array><data>";
    xml += "<value><i4>1</i4></value>";
    for (int i = 0; i < levels; ++i)
        xml += "</data></array></value>";
    return xml;
}

// A whole answer whose result is the string text.
std::string stringAnswer(const std::string &text)
{
    const std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param><value><string>" + text
        + "</string></value></param></params></methodResponse>\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

// Sends bytes to 127.0.0.1:port and returns all that comes back until the
// peer closes (or 10 s pass).
std::string exchangeRaw(int port, const std::string &bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        char chunk[4096];
        ssize_t n;
        while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0)
            answer.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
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
    // A length beyond an int is not taken modulo 2^32 (this one would be 5).
    EXPECT_FALSE(client.header("HTTP/1.1 200 OK\r\nContent-length: 4294967301\r\n\r\nhello"));
    EXPECT_TRUE(errors.contains("Invalid Content-length specified (4294967301)."));
}

TEST(XmlRpcResponseHeader, OnlyBodiesFramedByTheirLengthAreTaken)
{
    ErrorCapture errors;
    ClientProbe client("127.0.0.1", 9333);
    // Any transfer coding but "identity", however it is written, with a
    // length (the chunk sizes would be read as XML) or without.
    for (const char *field : {"Transfer-Encoding: chunked", "transfer-encoding: gzip, chunked",
                              "Transfer-Encoding : chunked", "TRANSFER-ENCODING:chunked",
                              "Transfer-Encoding: identity, chunked", "Transfer-Encoding:"}) {
        const std::string head = std::string("HTTP/1.1 200 OK\r\n") + field + "\r\n";
        EXPECT_FALSE(client.header(head + "Content-length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n")) << field;
        EXPECT_FALSE(client.header(head + "\r\n5\r\nhello\r\n0\r\n\r\n")) << field;
    }
    EXPECT_TRUE(errors.contains("Error in XmlRpcClient::readHeader: Transfer-Encoding \"gzip, chunked\" not "
                                "supported"))
        << errors.all();

    // "identity" is no coding at all; a field merely ending in the name is
    // another field.
    for (const char *field : {"Transfer-Encoding: Identity ", "X-Transfer-Encoding: chunked"}) {
        ASSERT_TRUE(client.header(std::string("HTTP/1.1 200 OK\r\n") + field + "\r\nContent-length: 5\r\n\r\nhello"))
            << field;
        EXPECT_EQ(client.body(), "hello");
    }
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

TEST_F(ClientTest, OpenedConnectionCarriesTheNextCalls)
{
    XmlRpcClient client("127.0.0.1", sim.port());
    ASSERT_TRUE(client.open(5.0)) << errors.all();
    EXPECT_EQ(client.connectionState(), XmlRpcClient::IDLE);
    EXPECT_TRUE(sim.waitForOpenConnections(1, 2000)) << "connected before any call";
    EXPECT_TRUE(client.open(5.0)) << "an open connection is kept";
    XmlRpcValue result;
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_EQ(sim.connectionsAccepted(), 1u);

    // A connection the driver dropped meanwhile is replaced.
    sim.setCloseAfterResponse(true);
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    ASSERT_TRUE(sim.waitForOpenConnections(0, 2000));
    sim.resetMisbehaviour();
    ASSERT_TRUE(client.open(5.0)) << errors.all();
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_EQ(sim.connectionsAccepted(), 2u);

    // Nobody listening: no connection, the reason reported.
    const int port = sim.port();
    sim.stop();
    XmlRpcClient refused("127.0.0.1", port);
    EXPECT_FALSE(refused.open(2.0));
    EXPECT_EQ(refused.connectionState(), XmlRpcClient::NO_CONNECTION);
    EXPECT_TRUE(errors.contains("Could not connect to server")) << errors.all();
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
    // An answer that cannot be read, not a broken exchange; the body left
    // unread goes with the connection.
    EXPECT_EQ(client.lastFailure(), XmlRpcClient::ResponseParse);
    EXPECT_EQ(client.connectionState(), XmlRpcClient::NO_CONNECTION);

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

TEST_F(ClientTest, SimulatorRefusesDeeplyNestedRequestAndStaysUp)
{
    const auto post = [](const std::string &param) {
        const std::string body = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>PING</methodName><params><param>"
            + param + "</param></params></methodCall>\r\n";
        return "POST /RPC2 HTTP/1.1\r\nConnection: close\r\nContent-Type: text/xml\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // About 2 MB of nested arrays: a bad request, not a dead simulator.
    const std::string refused = exchangeRaw(sim.port(), post(nestedArrays(50000)));
    EXPECT_EQ(refused.rfind("HTTP/1.1 400 ", 0), 0u) << refused.substr(0, 200);
    EXPECT_NE(refused.find("malformed param 1"), std::string::npos) << refused;

    // Nesting up to the limit is served.
    const std::string served = exchangeRaw(sim.port(), post(nestedArrays(XmlRpcValue::MaxNestingDepth)));
    EXPECT_EQ(served.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << served.substr(0, 200);
    EXPECT_NE(served.find("PONG"), std::string::npos);

    XmlRpcClient client("127.0.0.1", sim.port());
    XmlRpcValue result;
    EXPECT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
}

TEST(XmlRpcHostileResponse, DeeplyNestedResultFailsTheCall)
{
    ErrorCapture errors;
    const auto answer = [](int levels) {
        const std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>" + nestedArrays(levels)
            + "</param></params></methodResponse>\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-length: " + std::to_string(body.size())
            + "\r\n\r\n" + body;
    };
    RawServer hostile(answer(50000));
    XmlRpcClient client("127.0.0.1", hostile.port());
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("PING", XmlRpcValue(), result, 10.0));
    EXPECT_EQ(client.lastFailure(), XmlRpcClient::ResponseParse);
    EXPECT_FALSE(result.valid());
    EXPECT_TRUE(errors.contains("Error in XmlRpcClient::parseResponse: Invalid response value")) << errors.all();

    // The limit leaves room for any real answer.
    RawServer fair(answer(XmlRpcValue::MaxNestingDepth));
    XmlRpcClient fairClient("127.0.0.1", fair.port());
    EXPECT_TRUE(fairClient.execute("PING", XmlRpcValue(), result, 10.0)) << errors.all();
    EXPECT_EQ(result.getType(), XmlRpcValue::TypeArray);
}

TEST(XmlRpcHostileResponse, ChunkedResponseFailsAndConnectionIsReplaced)
{
    ErrorCapture errors;
    const std::string body = "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param><value><string>chunked"
                             "</string></value></param></params></methodResponse>\r\n";
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    // A server that sends the length of the body beside the chunks, and one
    // that sends the chunks alone; the last chunk comes a moment later.
    for (const std::string &length : {"Content-length: " + std::to_string(body.size()) + "\r\n", std::string()}) {
        RawServer server({{"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n" + length
                               + "\r\n" + size + "\r\n" + body + "\r\n",
                           "0\r\n\r\n"},
                          {stringAnswer("plain"), {}}});
        XmlRpcClient client("127.0.0.1", server.port());
        XmlRpcValue result;
        EXPECT_FALSE(client.execute("PING", XmlRpcValue(), result, 5.0)) << length;
        EXPECT_EQ(client.lastFailure(), XmlRpcClient::ResponseParse) << length;
        EXPECT_FALSE(result.valid());
        EXPECT_EQ(client.connectionState(), XmlRpcClient::NO_CONNECTION) << length;
        EXPECT_TRUE(errors.contains("Transfer-Encoding \"chunked\" not supported")) << errors.all();

        // The last chunk is never read as the start of the next answer.
        for (int i = 0; i < 100 && server.lateSent() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << length << errors.all();
        EXPECT_EQ(result, XmlRpcValue("plain"));
        EXPECT_EQ(server.accepted(), 2) << length;
    }
}

TEST(XmlRpcHostileResponse, BytesBeyondTheResponseAreNeverTheNextOne)
{
    ErrorCapture errors;
    // The surplus looks like a whole answer of its own.
    const std::string stale = stringAnswer("stale");
    RawServer server({{stringAnswer("first") + stale, {}}, {stringAnswer("second"), stale}, {stringAnswer("third"), {}}});
    XmlRpcClient client("127.0.0.1", server.port());
    XmlRpcValue result;

    // Read together with the response: it is delivered, the connection dropped.
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_EQ(result, XmlRpcValue("first"));
    EXPECT_EQ(client.connectionState(), XmlRpcClient::NO_CONNECTION);

    // Arriving after the response, while the connection is idle: the next
    // call takes a new connection.
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_EQ(result, XmlRpcValue("second"));
    EXPECT_EQ(server.accepted(), 2);
    for (int i = 0; i < 500 && server.lateSent() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.lateSent(), 1);
    ASSERT_TRUE(client.execute("PING", XmlRpcValue(), result, 5.0)) << errors.all();
    EXPECT_EQ(result, XmlRpcValue("third"));
    EXPECT_EQ(server.accepted(), 3);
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
