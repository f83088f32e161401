/*
 * Table-driven checks of UrlPolicy. They cover which external URLs may be opened under a host
 * allow list and an https-only flag, and how the default allow list comes from two environment
 * variables. They also cover the isHttps test and which in-app paths match known route patterns.
 * Each _data slot fills rows that its twin slot reads with QFETCH and compares.
 */
#include "common/test_registry.h"
#include "core/url_policy.h"

#include <QTest>

class TestUrlPolicy : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void externalLinks_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("httpsOnly");
    QTest::addColumn<bool>("allowed");
    // An allowed host matches exactly or as a subdomain, after lower-casing and dropping a
    // trailing dot. A host that only ends in the same letters, puts the allowed name in front of
    // another domain, or hides it in user info is refused. So is any URL with credentials, any
    // scheme but http and https, and any relative or empty URL.
    QTest::newRow("site over https") << "https://lorvenda.ir/book/1" << false << true;
    QTest::newRow("site over http") << "http://lorvenda.ir/x" << false << true;
    QTest::newRow("http refused when https only") << "http://lorvenda.ir/x" << true << false;
    QTest::newRow("https when https only") << "https://lorvenda.ir/x" << true << true;
    QTest::newRow("subdomain") << "https://www.lorvenda.ir/" << false << true;
    QTest::newRow("case and trailing dot") << "https://LORVENDA.IR./a" << false << true;
    QTest::newRow("payment host") << "https://bpm.shaparak.ir/pay?id=1" << false << true;
    QTest::newRow("name that only ends alike") << "https://evillorvenda.ir/" << false << false;
    QTest::newRow("allowed name as a prefix") << "https://lorvenda.ir.evil.com/" << false << false;
    QTest::newRow("allowed name as user info") << "https://lorvenda.ir@evil.com/" << false << false;
    QTest::newRow("credentials") << "https://user:pw@lorvenda.ir/" << false << false;
    QTest::newRow("other host") << "https://example.com/" << false << false;
    QTest::newRow("ftp") << "ftp://lorvenda.ir/file" << false << false;
    QTest::newRow("script") << "javascript:alert(1)" << false << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false << false;
    QTest::newRow("relative") << "/document/5" << false << false;
    QTest::newRow("empty") << "" << false << false;
  }
  void externalLinks() {
    QFETCH(QString, url);
    QFETCH(bool, httpsOnly);
    QFETCH(bool, allowed);
    // The allow list is passed in, so these rows do not depend on the environment.
    const UrlPolicy policy({QStringLiteral("lorvenda.ir"), QStringLiteral("bpm.shaparak.ir")});
    QCOMPARE(policy.allowsExternal(QUrl(url), httpsOnly), allowed);
  }

  void defaultHostsFollowTheSettings() {
    // Saves both variables so they can be put back afterwards; isNull tells an unset variable from
    // one set to an empty value.
    const QByteArray site = qgetenv("LORVENDA_SITE_URL");
    const QByteArray pay = qgetenv("LORVENDA_PAYMENT_URL");
    qputenv("LORVENDA_SITE_URL", "https://Shop.Example.test/");
    qputenv("LORVENDA_PAYMENT_URL", "https://pay.example.test");
    const UrlPolicy policy;
    // Each host is taken from its URL and lower-cased, site first, then payment.
    QCOMPARE(policy.allowedHosts(), (QStringList{"shop.example.test", "pay.example.test"}));
    // A subdomain of the configured site is allowed, but its parent domain is not.
    QVERIFY(policy.allowsExternal(QUrl(QStringLiteral("https://cdn.shop.example.test/a.png"))));
    QVERIFY(!policy.allowsExternal(QUrl(QStringLiteral("https://example.test/"))));
    // Restores the earlier state: unset if it was unset, otherwise the saved value.
    site.isNull() ? qunsetenv("LORVENDA_SITE_URL") : qputenv("LORVENDA_SITE_URL", site);
    pay.isNull() ? qunsetenv("LORVENDA_PAYMENT_URL") : qputenv("LORVENDA_PAYMENT_URL", pay);
  }

  void httpsCheck_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("https");
    // isHttps needs the https scheme, in any letter case, and a non-empty host.
    QTest::newRow("https") << "https://downloads.example.org/app.exe" << true;
    QTest::newRow("upper case scheme") << "HTTPS://EXAMPLE.ORG" << true;
    QTest::newRow("http") << "http://example.org/" << false;
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("other scheme") << "market://details?id=x" << false;
    QTest::newRow("empty") << "" << false;
  }
  void httpsCheck() {
    QFETCH(QString, url);
    QFETCH(bool, https);
    QCOMPARE(UrlPolicy::isHttps(QUrl(url)), https);
  }

  void internalPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowed");
    // Paths are checked against the catalogue route patterns. Each ":param" needs a non-empty
    // segment, while a trailing slash, a query and percent-encoded non-Latin segments are
    // accepted. Anything that is not a single-slash absolute path, or that holds a control
    // character or backslash, is refused. /profile, /exit and the reader route are not in the
    // default set.
    QTest::newRow("document") << "/document/12-x" << true;
    QTest::newRow("document list") << "/document/all/title:abc" << true;
    QTest::newRow("show more") << "/show-more/author/5" << true;
    QTest::newRow("persian category") << "/categories/" + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("۱-قرآن"))) << true;
    QTest::newRow("plain route") << "/categories" << true;
    QTest::newRow("trailing slash") << "/categories/" << true;
    QTest::newRow("home") << "/dashboard" << true;
    QTest::newRow("query ignored") << "/document/5?ref=banner" << true;
    QTest::newRow("missing id") << "/document/" << false;
    QTest::newRow("missing second param") << "/show-more/author/" << false;
    QTest::newRow("profile is no catalogue route") << "/profile" << false;
    QTest::newRow("exit") << "/exit" << false;
    QTest::newRow("reader") << "/txtViewer" << false;
    QTest::newRow("not absolute") << "document/5" << false;
    QTest::newRow("another site") << "//evil.example/document/5" << false;
    QTest::newRow("full address") << "https://lorvenda.ir/document/5" << false;
    QTest::newRow("control character") << "/document/5\n" << false;
    QTest::newRow("backslash") << "/document\\5" << false;
    QTest::newRow("empty") << "" << false;
  }
  void internalPaths() {
    QFETCH(QString, path);
    QFETCH(bool, allowed);
    QCOMPARE(UrlPolicy::allowsInternalPath(path), allowed);
  }

  void internalPathsAgainstGivenPatterns() {
    // The two-argument form matches only against the given patterns, so /document/5 no longer
    // passes.
    const QStringList patterns{QStringLiteral("/news/:id")};
    QVERIFY(UrlPolicy::allowsInternalPath(QStringLiteral("/news/3"), patterns));
    QVERIFY(!UrlPolicy::allowsInternalPath(QStringLiteral("/document/5"), patterns));
  }
};

LORVENDA_TEST(TestUrlPolicy)
#include "test_url_policy.moc"
