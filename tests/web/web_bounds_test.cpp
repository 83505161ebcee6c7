// What misbehaving clients can take of the console over real sockets: bytes trickled in do not
// keep a connection, one address cannot take every connection, guessing the token is stopped,
// a page too large is refused with a clear answer, and HTTPS never falls back to plain HTTP.
#include "store/setting_names.h"
#include "store/settings.h"
#include "web/web_request.h"
#include "web/web_settings.h"
#include "web_fixture.h"

#include "../notify/test_certificate.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QThread>

namespace tallyport::test {
namespace {

class WebBoundsTest : public WebFixture {
protected:
    void TearDown() override {
        for (const QString& name : {setting::WebToken, setting::WebCertFile, setting::WebKeyFile})
            WriteSettingText(name, QString());
        WebFixture::TearDown();
    }
    void restartWith(const WebLimits& limits) {
        reporter = std::make_unique<WebReporter>(dir.path());
        reporter->setLimits(limits);
        const auto port = reporter->start(0);
        ASSERT_TRUE(port.has_value()) << qPrintable(port.error().text);
        listening = *port;
    }
    // From `address` as the client's own (any loopback address is this machine's).
    void connectFrom(QTcpSocket& s, const char* address = "127.0.0.1") {
        ASSERT_TRUE(s.bind(QHostAddress(QString::fromLatin1(address))));
        s.connectToHost(QStringLiteral("127.0.0.1"), listening);
        ASSERT_TRUE(s.waitForConnected(5000));
    }
};

// A byte now and then is no request: the connection is closed once the idle time has passed
// without a whole request, as one that sends nothing is.
TEST_F(WebBoundsTest, ATricklingClientIsClosedAfterTheIdleTime) {
    ASSERT_NO_FATAL_FAILURE(restartWith({.idleMs = 600}));
    QTcpSocket trickler;
    ASSERT_NO_FATAL_FAILURE(connectFrom(trickler));
    const QByteArray request = "GET /today HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    QElapsedTimer t;
    t.start();
    qsizetype i = 0;
    while (trickler.state() == QAbstractSocket::ConnectedState && t.elapsed() < 3000) {
        trickler.write(request.mid(i++ % request.size(), 1));
        trickler.flush();
        trickler.waitForDisconnected(100);
    }
    EXPECT_EQ(trickler.state(), QAbstractSocket::UnconnectedState);
    EXPECT_LT(t.elapsed(), 2000);
}

// Connections past the limit of one address are answered 503 and closed; another address is
// still served.
TEST_F(WebBoundsTest, OneAddressCannotTakeEveryConnection) {
    ASSERT_NO_FATAL_FAILURE(restartWith({.maxPerAddress = 3}));
    QTcpSocket held[3];
    for (QTcpSocket& s : held) ASSERT_NO_FATAL_FAILURE(connectFrom(s));
    QTcpSocket extra;
    ASSERT_NO_FATAL_FAILURE(connectFrom(extra));
    sendGet(extra, "/today");
    EXPECT_EQ(readReply(extra).status, 503);
    QTcpSocket other;
    ASSERT_NO_FATAL_FAILURE(connectFrom(other, "127.0.0.2"));
    sendGet(other, "/today");
    EXPECT_EQ(readReply(other).status, 200);
    held[0].abort();
    QThread::msleep(200);
    QTcpSocket again;
    ASSERT_NO_FATAL_FAILURE(connectFrom(again));
    sendGet(again, "/today");
    EXPECT_EQ(readReply(again).status, 200);
}

// Ten wrong tokens in a minute earn "429" with Retry-After for every request of the address,
// the right token included; requests without a token (a browser about to ask) are no guesses;
// another address is not slowed.
TEST_F(WebBoundsTest, WrongTokensAreLimitedPerAddress) {
    WriteSettingText(setting::WebToken, QStringLiteral("correct-horse-battery"));
    const auto bearer = [](const char* token) {
        return QList<QPair<QByteArray, QByteArray>>{
            {"Authorization", QByteArray("Bearer ") + token}};
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(get("/today").status, 401);
    EXPECT_EQ(get("/today", bearer("correct-horse-battery")).status, 200);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(get("/today", bearer("guess")).status, 401) << i;
    const HttpReply refused = get("/today", bearer("correct-horse-battery"));
    EXPECT_EQ(refused.status, 429);
    const int wait = refused.headers.value("retry-after").toInt();
    EXPECT_GT(wait, 50);
    EXPECT_LE(wait, 60);
    QTcpSocket other;
    ASSERT_NO_FATAL_FAILURE(connectFrom(other, "127.0.0.2"));
    sendGet(other, "/today", {{"Authorization", "Bearer correct-horse-battery"}});
    EXPECT_EQ(readReply(other).status, 200);
}

TEST_F(WebBoundsTest, APageOfTooManyRowsIsRefusedWithAClearAnswer) {
    const HttpReply tooMany = get("/logs?" + QByteArray::number(kMaxListedRows + 1));
    EXPECT_EQ(tooMany.status, 400);
    EXPECT_TRUE(tooMany.body.contains("Too many rows; ask for fewer")) << tooMany.body.constData();
    EXPECT_EQ(get("/logs?" + QByteArray::number(kMaxListedRows)).status, 200);
    EXPECT_EQ(get("/api/logs?limit=" + QByteArray::number(kMaxListedRows + 1)).status, 400);
}

TEST(WebToken, ATokenIsEmptyOrLongEnoughAndGeneratedOnesAre) {
    EXPECT_TRUE(checkWebToken(QString()));
    EXPECT_FALSE(checkWebToken(QStringLiteral("short")));
    EXPECT_FALSE(checkWebToken(QStringLiteral("sixteen chars ok")));  // blanks
    EXPECT_TRUE(checkWebToken(QStringLiteral("0123456789abcdef")));
    const QString a = generateWebToken(), b = generateWebToken();
    EXPECT_TRUE(checkWebToken(a));
    EXPECT_NE(a, b);
}

// With a certificate and a key the reporter speaks TLS; with a file that cannot be read it does
// not start at all, so no browser gets the pages in plain HTTP by mistake.
TEST_F(WebBoundsTest, HttpsWithTheConfiguredCertificateAndNeverPlainByMistake) {
    if (!QSslSocket::supportsSsl()) GTEST_FAIL() << "Qt has no TLS backend";
    TestCertificate cert;
    ASSERT_TRUE(cert.ok());
    WriteSettingText(setting::WebCertFile, cert.cert());
    WriteSettingText(setting::WebKeyFile, cert.key());
    ASSERT_NO_FATAL_FAILURE(restartWith({}));
    QSslSocket tls;
    QSslConfiguration config = tls.sslConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(cert.cert()));
    tls.setSslConfiguration(config);
    tls.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listening);
    ASSERT_TRUE(tls.waitForEncrypted(10000)) << qPrintable(tls.errorString());
    sendGet(tls, "/today");
    const HttpReply reply = readReply(tls);
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.contains("ANNA"));
    QTcpSocket plain;  // a plain request on the TLS port gets no page
    ASSERT_NO_FATAL_FAILURE(connectFrom(plain));
    sendGet(plain, "/today");
    EXPECT_NE(readReply(plain, 2000).status, 200);

    for (const QString& bad : {QStringLiteral("/nonexistent/cert.pem"), cert.key()}) {
        SCOPED_TRACE(bad.toStdString());
        WriteSettingText(setting::WebCertFile, bad);
        reporter = std::make_unique<WebReporter>(dir.path());
        const auto started = reporter->start(0);
        ASSERT_FALSE(started.has_value());
        EXPECT_TRUE(started.error().text.contains(QStringLiteral("not in plain HTTP")));
        EXPECT_FALSE(reporter->listening());
    }
}

}  // namespace
}  // namespace tallyport::test
