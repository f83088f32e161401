#include "common/test_env.h"
#include "common/test_registry.h"
#include "core/api_client.h"
#include "core/fonts.h"
#include "core/localization.h"
#include "core/network_image.h"
#include "core/overlay.h"
#include "core/settings.h"
#include "core/share.h"
#include "widgets/dynamic_image_generator.h"
#include "widgets/dynamic_image_generator_text.h"
#include "widgets/share_card.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <sys/stat.h>

namespace {
QCoro::Task<> track(QCoro::Task<> task, bool *done) {
  co_await std::move(task);
  *done = true;
}

SharePanel *topPanel(QWidget *window) {
  OverlayHandle *h = Overlay::of(window)->topDialog();
  return h ? qobject_cast<SharePanel *>(h->panel()) : nullptr;
}

QImage rgb(const QImage &img) { return img.convertToFormat(QImage::Format_RGB32); }

QList<quint32> sorted(QList<quint32> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// Every card the tests make goes into a private folder of their own.
struct TempFolder {
  QTemporaryDir dir;
  QByteArray saved = qgetenv("TMPDIR");
  TempFolder() { qputenv("TMPDIR", dir.path().toUtf8()); }
  ~TempFolder() {
    if (saved.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", saved);
  }
};

// Makes a document card through the whole path and returns "image.png".
QImage documentCardFile(QWidget *window, const QString &cover) {
  DynamicImageGenerator gen;
  bool done = false;
  track(gen.generateAndShareImage(window, cover, QStringLiteral("باغ‌های خاموش"), QStringLiteral("استودیو باغ صدا"),
                                  QStringLiteral("نشر چراغ سبز"), QStringLiteral("101-باغ")),
        &done);
  if (!QTest::qWaitFor([&] { return topPanel(window) != nullptr; }, 10000)) return {};
  QImage file(sharecard::outputPath());
  topPanel(window)->closePanel();
  // The generation ends with its panel; the next one may start after it.
  if (!QTest::qWaitFor([&] { return done; }, 20000)) return {};
  return file;
}
}  // namespace

class TestShareCards : public QObject {
  Q_OBJECT
  std::unique_ptr<testenv::Environment> env_;
  std::unique_ptr<TempFolder> temp_;
  std::unique_ptr<QWidget> window_;
  // Starts a text card titled `title` through the whole path and waits for
  // its panel; null when none came.
  SharePanel *openTextCard(DynamicImageGeneratorText &gen, const QString &title, bool *done) {
    track(gen.generateAndShareImage(window_.get(), cover(), title, QStringLiteral("صدا"), QStringLiteral("نشر"),
                                    QStringLiteral("9-x"), QStringLiteral("متن"), QStringLiteral("4")),
          done);
    return QTest::qWaitFor([&] { return topPanel(window_.get()) != nullptr; }) ? topPanel(window_.get()) : nullptr;
  }
  QString cover(const char *name = "101") { return env_->store().url(QStringLiteral("/images/covers/%1.png").arg(QLatin1String(name))); }

private Q_SLOTS:
  void initTestCase() {
    temp_ = std::make_unique<TempFolder>();
    env_ = std::make_unique<testenv::Environment>();
    QVERIFY(env_->ok());
    // The program draws with its bundled faces; so must both sides of the
    // scale comparison, whichever tests ran before.
    fonts::registerAll();
    qputenv("LORVENDA_SITE_URL", "https://lorvenda.example");
  }
  void init() {
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    env_->store().clearScripts();
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 800);
    window_->show();
    share::setSaveChooser({});
  }
  void cleanup() {
    window_.reset();
    share::setSaveChooser({});
  }
  void cleanupTestCase() {
    env_.reset();
    temp_.reset();
    qunsetenv("LORVENDA_SITE_URL");
  }

  // "image.png" is a 1080 x 1080 PNG, the same at a display scale of 1 and
  // of 2 (the second made by a child process).
  void cardIsAlikeAtEveryScale() {
    const QImage here = documentCardFile(window_.get(), cover());
    QCOMPARE(here.size(), QSize(1080, 1080));
    QFile png(sharecard::outputPath());
    QVERIFY(png.open(QIODevice::ReadOnly));
    QCOMPARE(png.read(8), QByteArray("\x89PNG\r\n\x1a\n"));

    QTemporaryDir out;
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("LORVENDA_TEST_CLASS"), QStringLiteral("ShareCardScaleChild"));
    e.insert(QStringLiteral("LORVENDA_SHARE_CHILD_OUT"), out.filePath(QStringLiteral("card.png")));
    e.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    e.insert(QStringLiteral("TMPDIR"), out.path());
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForFinished(60000), "the child did not end");
    QCOMPARE(child.exitCode(), 0);
    const QImage there(out.filePath(QStringLiteral("card.png")));
    QCOMPARE(there.size(), QSize(1080, 1080));
    QVERIFY(rgb(here) == rgb(there));
  }

  // Boxes: 350 to 500 wide on the document card, centred from y 820; on the
  // quotation card at least 350, as wide as the widest, right edge 100 in
  // from the card's, from y 400. Long texts wrap and make the box taller;
  // an empty producer or publisher leaves its box out.
  void boxesStayWithinTheirLimits_data() {
    QTest::addColumn<bool>("quotation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("producer");
    QTest::addColumn<QList<qreal>>("widths");
    QTest::addColumn<bool>("titleWraps");
    const QString longTitle = QStringLiteral("سفری بلند ").repeated(30).trimmed();
    QTest::newRow("document, short texts") << false << QStringLiteral("باغ") << QStringLiteral("صدا")
                                           << QList<qreal>{350, 350, 350} << false;
    QTest::newRow("document, long title") << false << longTitle << QStringLiteral("صدا") << QList<qreal>{500, 350, 350}
                                          << true;
    QTest::newRow("document, no producer") << false << QStringLiteral("باغ") << QString() << QList<qreal>{350, 350}
                                           << false;
    QTest::newRow("quotation, short texts") << true << QStringLiteral("باغ") << QStringLiteral("صدا")
                                            << QList<qreal>{350, 350, 350} << false;
    QTest::newRow("quotation, long title") << true << longTitle << QStringLiteral("صدا") << QList<qreal>{880, 350, 350}
                                           << true;
  }
  void boxesStayWithinTheirLimits() {
    QFETCH(bool, quotation);
    QFETCH(QString, title);
    QFETCH(QString, producer);
    QFETCH(QList<qreal>, widths);
    QFETCH(bool, titleWraps);
    const sharecard::Content c =
        quotation ? sharecard::quotationContent(title, producer, QStringLiteral("نشر"), QStringLiteral("متن"), QStringLiteral("3"))
                  : sharecard::documentContent(title, producer, QStringLiteral("نشر"));
    const sharecard::Layout l = sharecard::layout(c);
    QCOMPARE(l.boxes.size(), widths.size());
    qreal column = 0;
    for (const QRectF &b : l.boxes) column = qMax(column, b.width());
    for (int i = 0; i < widths.size(); ++i) {
      QCOMPARE(l.boxes[i].width(), widths[i]);
      QVERIFY(l.boxes[i].height() >= 30);
      if (i > 0) QCOMPARE(l.boxes[i].top(), l.boxes[i - 1].bottom());
      const qreal centre = quotation ? 1080 - 100 - column / 2 : 540;
      QCOMPARE(l.boxes[i].center().x(), centre);
    }
    QCOMPARE(l.boxes.first().top(), quotation ? 400.0 : 820.0);
    QCOMPARE(l.boxes.first().height() > 30 + 16, titleWraps);
  }

  // The quotation fills its box: the largest size at which it fits whole,
  // standing in the box's middle; one too long even at the least size is
  // cut at whole lines above the box's foot.
  void quotationFillsItsBox() {
    const auto make = [](const QString &passage) {
      return sharecard::layout(sharecard::quotationContent(QStringLiteral("باغ"), QStringLiteral("صدا"),
                                                           QStringLiteral("نشر"), passage, QStringLiteral("12")));
    };
    const QString sentence = QStringLiteral("درختان باغ در پاییز زرد شدند و برگ‌ها بر زمین ریختند. ");
    const sharecard::Layout shortOne = make(QStringLiteral("درختان باغ در پاییز زرد شدند."));
    QCOMPARE(shortOne.quotationLines, shortOne.quotationLinesTotal);
    QCOMPARE(shortOne.quotationLines, 2);  // the passage, then the page
    QCOMPARE(shortOne.quotationPixelSize, 40);
    QCOMPARE(shortOne.quotation.center().y(), (610.0 + 925.0) / 2);

    const sharecard::Layout medium = make(sentence.repeated(8));
    QCOMPARE(medium.quotationLines, medium.quotationLinesTotal);
    QVERIFY(medium.quotationPixelSize > 20 && medium.quotationPixelSize < 40);
    QVERIFY(medium.quotation.top() >= 610 && medium.quotation.bottom() <= 925);
    // Nearly filled: one size larger would not have fitted.
    QVERIFY(medium.quotation.height() > 315 * 0.7);

    const sharecard::Layout longOne = make(sentence.repeated(60));
    QVERIFY(longOne.quotationLines < longOne.quotationLinesTotal);
    QCOMPARE(longOne.quotationPixelSize, 20);
    QCOMPARE(longOne.quotation.top(), 610.0);
    QVERIFY(longOne.quotation.bottom() <= 925);
    QCOMPARE(longOne.quotation.width(), 880.0);
  }

  // The share texts: title, passage and page for a quotation, and the link
  // with the web id as one segment, readable (its letters decoded, a blank
  // and a slash encoded); the selection's placeholders are left out of the
  // text and the card.
  void shareTexts_data() {
    QTest::addColumn<bool>("quotation");
    QTest::addColumn<QString>("expected");
    const QString link = QStringLiteral("https://lorvenda.example/document/12-a%2Fb%20ب");
    QTest::newRow("document") << false << QStringLiteral("باغ\n\n") + link;
    QTest::newRow("quotation") << true << QStringLiteral("باغ\n\nدرخت و  برگ\n\nصفحه: 7\n\n") + link;
  }
  void shareTexts() {
    QFETCH(bool, quotation);
    QFETCH(QString, expected);
    const QString webId = QStringLiteral("12-a/b ب");
    const QString passage = QStringLiteral("درخت و \uFFFC برگ");
    const QString text = quotation ? DynamicImageGeneratorText::shareText(QStringLiteral("باغ"), passage, QStringLiteral("7"), webId)
                                   : DynamicImageGenerator::shareText(QStringLiteral("باغ"), webId);
    QCOMPARE(text, expected);
    const sharecard::Content c = sharecard::quotationContent(QStringLiteral("باغ"), {}, {}, passage, QStringLiteral("7"));
    QCOMPARE(c.quotation, QStringLiteral("درخت و  برگ"));
  }

  // A Persian web id reads as written in the link, and the link leads where
  // the encoded one does; what could break it or disguise it stays encoded.
  void documentLinkIsReadable_data() {
    QTest::addColumn<QString>("webId");
    QTest::addColumn<QString>("tail");
    QTest::newRow("Persian words") << QStringLiteral("101-باغ-سبز") << QStringLiteral("101-باغ-سبز");
    QTest::newRow("a zero-width non-joiner") << QStringLiteral("7-می\u200Cخواهم") << QStringLiteral("7-می\u200Cخواهم");
    QTest::newRow("delimiters") << QStringLiteral("8-a?b#c%d") << QStringLiteral("8-a%3Fb%23c%25d");
    QTest::newRow("a direction override") << QStringLiteral("9-") + QChar(0x202E) + QStringLiteral("gnp.exe") << QStringLiteral("9-%E2%80%AEgnp.exe");
  }
  void documentLinkIsReadable() {
    QFETCH(QString, webId);
    QFETCH(QString, tail);
    const QString link = sharecard::documentLink(webId);
    QCOMPARE(link, QStringLiteral("https://lorvenda.example/document/") + tail);
    const QUrl readable(link);
    const QUrl encoded(QStringLiteral("https://lorvenda.example/document/") + ApiClient::segment(webId), QUrl::StrictMode);
    QCOMPARE(readable.toString(QUrl::FullyEncoded), encoded.toString(QUrl::FullyEncoded));
  }

  // Persian is shaped: a word laid out whole uses joined forms, other
  // glyphs than its letters alone; a zero-width non-joiner breaks the join.
  void persianTextIsShaped() {
    const QString word = QStringLiteral("کتاب");
    QList<quint32> letters;
    for (const QChar c : word) letters += sharecard::glyphs(QString(c));
    const QList<quint32> whole = sharecard::glyphs(word);
    QVERIFY(!whole.contains(0));
    QCOMPARE(whole.size(), letters.size());
    QVERIFY(sorted(whole) != sorted(letters));

    QList<quint32> broken = sharecard::glyphs(QStringLiteral("می‌خواهم"));
    for (quint32 g : sharecard::glyphs(QString(QChar(0x200C)))) broken.removeOne(g);
    const QList<quint32> parts = sharecard::glyphs(QStringLiteral("می")) + sharecard::glyphs(QStringLiteral("خواهم"));
    QCOMPARE(sorted(broken), sorted(parts));
    QVERIFY(sorted(sharecard::glyphs(QStringLiteral("میخواهم"))) != sorted(parts));
  }

  // Every locale's foot labels have a glyph for every character.
  void footLabelsHaveEveryGlyph_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("script");
    const QList<QPair<AppLocale, QFontDatabase::WritingSystem>> scripts{
        {{QStringLiteral("en"), QStringLiteral("US")}, QFontDatabase::Latin},
        {{QStringLiteral("fa"), QStringLiteral("IR")}, QFontDatabase::Arabic},
        {{QStringLiteral("tr"), QStringLiteral("TR")}, QFontDatabase::Latin},
        {{QStringLiteral("ar"), QStringLiteral("AR")}, QFontDatabase::Arabic},
        {{QStringLiteral("ru"), QStringLiteral("RU")}, QFontDatabase::Cyrillic},
        {{QStringLiteral("pa"), QStringLiteral("PA")}, QFontDatabase::Gurmukhi},
        {{QStringLiteral("fr"), QStringLiteral("FR")}, QFontDatabase::Latin},
        {{QStringLiteral("ur"), QStringLiteral("UR")}, QFontDatabase::Arabic}};
    QCOMPARE(scripts.size(), Localization::supportedLocales().size());
    for (const auto &[locale, script] : scripts)
      QTest::newRow(qPrintable(locale.name())) << locale.language << locale.country << int(script);
  }
  void footLabelsHaveEveryGlyph() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(int, script);
    if (QFontDatabase::families(QFontDatabase::WritingSystem(script)).isEmpty())
      QSKIP("no font for this script is installed or bundled");
    const QHash<QString, QString> texts = Localization::loadFile({language, country});
    for (const char *key : {"welcome_title", "lorvenda_site"}) {
      const QString text = texts.value(QString::fromLatin1(key));
      QVERIFY(!text.isEmpty());
      QVERIFY2(!sharecard::glyphs(text).contains(0), key);
    }
  }

  // Two shares one after the other: the second waits for the first panel,
  // then leaves "image.png" holding its card.
  void secondShareLeavesItsCard() {
    DynamicImageGenerator gen;
    bool firstDone = false, secondDone = false;
    track(gen.generateAndShareImage(window_.get(), cover("101"), QStringLiteral("اول"), {}, {}, QStringLiteral("1")), &firstDone);
    track(gen.generateAndShareImage(window_.get(), cover("102"), QStringLiteral("دوم"), {}, {}, QStringLiteral("2")), &secondDone);
    const auto titled = [this](const QString &title) {
      SharePanel *p = topPanel(window_.get());
      return p && p->item().title == title ? p : nullptr;
    };
    // Cards are drawn off the interface thread: generous waits on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(titled(QStringLiteral("اول")), 20000);
    SharePanel *first = titled(QStringLiteral("اول"));
    QTest::qWait(300);
    QCOMPARE(Overlay::of(window_.get())->openDialogs().size(), 1);
    QVERIFY(rgb(QImage(sharecard::outputPath())) == rgb(first->item().image));
    const QImage firstCard = first->item().image;

    // The second panel may take the first one's address: it is told by its title.
    first->closePanel();
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(titled(QStringLiteral("دوم")), 20000);
    SharePanel *second = titled(QStringLiteral("دوم"));
    const QImage onDisk(sharecard::outputPath());
    QVERIFY(rgb(onDisk) == rgb(second->item().image));
    QVERIFY(rgb(onDisk) != rgb(firstCard));
    second->closePanel();
    QTRY_VERIFY_WITH_TIMEOUT(secondDone, 20000);
  }

  // A cover that cannot be had: the card is still made, without a picture.
  void failingCoverStillMakesTheCard() {
    DynamicImageGeneratorText gen;
    bool done = false;
    track(gen.generateAndShareImage(window_.get(), cover("missing"), QStringLiteral("باغ"), QStringLiteral("صدا"),
                                    QStringLiteral("نشر"), QStringLiteral("1"), QStringLiteral("متن"), QStringLiteral("5")),
          &done);
    QTRY_VERIFY(topPanel(window_.get()));
    const QImage expected = DynamicImageGeneratorText::buildDynamicImageWidget_(
        QImage(), QStringLiteral("باغ"), QStringLiteral("صدا"), QStringLiteral("نشر"), QStringLiteral("متن"), QStringLiteral("5"));
    QVERIFY(rgb(QImage(sharecard::outputPath())) == rgb(expected));
    QImage aCover(200, 300, QImage::Format_RGB32);
    aCover.fill(Qt::red);
    QVERIFY(rgb(expected) != rgb(DynamicImageGeneratorText::buildDynamicImageWidget_(
                                 aCover, QStringLiteral("باغ"), QStringLiteral("صدا"), QStringLiteral("نشر"),
                                 QStringLiteral("متن"), QStringLiteral("5"))));
    topPanel(window_.get())->closePanel();
    QTRY_VERIFY(done);
  }

  // "image.png" is the owner's alone (0600) and never written through a
  // link left in its place.
  void cardFileIsPrivateAndNotALink() {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    {
      QFile f(victim);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("keep");
    }
    const QString path = sharecard::outputPath();
    QFile::remove(path);
    QVERIFY(QFile::link(victim, path));
    const QImage card = documentCardFile(window_.get(), cover());
    QCOMPARE(card.size(), QSize(1080, 1080));
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
    const QFileInfo info(path);
    QVERIFY(!info.isSymLink());
    QVERIFY(info.isFile());
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
  }

  // The system's save dialog in a right-to-left interface shows the folder
  // and the places from the left, as paths read.
  void saveDialogPathsReadFromTheLeft() {
    share::setSaveChooser({});
    const testenv::InLocale inLocale(QStringLiteral("fa_IR"));
    window_->setLayoutDirection(Qt::RightToLeft);
    DynamicImageGeneratorText gen;
    bool done = false;
    QVERIFY(openTextCard(gen, QStringLiteral("t"), &done));
    topPanel(window_.get())->findChild<QPushButton *>(QStringLiteral("shareSaveImage"))->click();
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = window_->findChild<QFileDialog *>()) && dialog->isVisible());
    QVERIFY(dialog->isRightToLeft());
    for (const char *name : {"lookInCombo", "sidebar"}) {
      auto *w = dialog->findChild<QWidget *>(QLatin1String(name));
      QVERIFY2(w, name);
      QCOMPARE(w->layoutDirection(), Qt::LeftToRight);
    }
    dialog->reject();
    topPanel(window_.get())->closePanel();
    QTRY_VERIFY(done);
    window_->setLayoutDirection(Qt::LeftToRight);
  }

  // The panel: "save image" writes the PNG where the chooser says (".png"
  // added), suggesting a name from the title in the Pictures folder;
  // cancelling writes nothing; the copy actions fill the clipboard; closing
  // ends the generation.
  void panelActions() {
    QTemporaryDir pictures;
    QString suggested;
    QString answer = pictures.filePath(QStringLiteral("saved"));
    share::setSaveChooser([&](QWidget *, const QString &s, std::function<void(const QString &)> done) {
      suggested = s;
      done(answer);
    });
    DynamicImageGeneratorText gen;
    bool done = false;
    QVERIFY(openTextCard(gen, QStringLiteral("a/b\nc"), &done));
    SharePanel *panel = topPanel(window_.get());
    QSignalSpy saved(panel, &SharePanel::saved);
    panel->findChild<QPushButton *>(QStringLiteral("shareSaveImage"))->click();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("a_b_c.png"));
    QFile file(answer + QStringLiteral(".png"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), panel->item().png);

    answer.clear();
    panel->findChild<QPushButton *>(QStringLiteral("shareSaveImage"))->click();
    QCOMPARE(saved.count(), 1);

    panel->findChild<QPushButton *>(QStringLiteral("shareCopyImage"))->click();
    QVERIFY(rgb(QGuiApplication::clipboard()->image()) == rgb(panel->item().image));
    panel->findChild<QPushButton *>(QStringLiteral("shareCopyText"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), panel->item().text);
    QCOMPARE(panel->item().text, QStringLiteral("a/b\nc\n\nمتن\n\nصفحه: 4\n\nhttps://lorvenda.example/document/9-x"));

    QVERIFY(!done);
    panel->findChild<QPushButton *>(QStringLiteral("shareClose"))->click();
    QTRY_VERIFY(done);
    QVERIFY(!Overlay::of(window_.get())->topDialog());
  }

  // The save dialog opens in the Pictures folder, or in the home folder when
  // there is none (a new account): never in the working directory.
  void saveOpensInAFolderThatExists_data() {
    QTest::addColumn<bool>("withPictures");
    QTest::newRow("Pictures folder") << true;
    QTest::newRow("no Pictures folder") << false;
  }
  void saveOpensInAFolderThatExists() {
    QFETCH(bool, withPictures);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const auto restore = qScopeGuard([&] {
      qputenv("HOME", oldHome);
      if (oldDirs.isNull())
        qunsetenv("XDG_CONFIG_HOME");
      else
        qputenv("XDG_CONFIG_HOME", oldDirs);
    });
    const QString pictures = home.filePath(QStringLiteral("Pictures"));
    if (withPictures) QVERIFY(QDir().mkpath(pictures));
    QString suggested;
    share::setSaveChooser([&](QWidget *, const QString &s, std::function<void(const QString &)> done) {
      suggested = s;
      done(QString());
    });
    DynamicImageGeneratorText gen;
    bool done = false;
    QVERIFY(openTextCard(gen, QStringLiteral("t"), &done));
    SharePanel *panel = topPanel(window_.get());
    panel->findChild<QPushButton *>(QStringLiteral("shareSaveImage"))->click();
    QCOMPARE(QFileInfo(suggested).absolutePath(), withPictures ? pictures : home.path());
    panel->findChild<QPushButton *>(QStringLiteral("shareClose"))->click();
    QTRY_VERIFY(done);
  }

  void suggestedFileNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separators") << QStringLiteral("a/b\\c") << QStringLiteral("a_b_c.png");
    QTest::newRow("controls") << QStringLiteral("a\tb\nc\u2028d") << QStringLiteral("a_b_c_d.png");
    QTest::newRow("zero-width non-joiner kept") << QStringLiteral("می‌خواهم") << QStringLiteral("می‌خواهم.png");
    QTest::newRow("no hidden file") << QStringLiteral("..x") << QStringLiteral("x.png");
    QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("lorvenda.png");
  }
  void suggestedFileNames() {
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(share::suggestedFileName(title), expected);
    const QString longName = share::suggestedFileName(QStringLiteral("کتاب").repeated(200));
    QVERIFY(longName.toUtf8().size() <= 255);
    QVERIFY(longName.endsWith(QStringLiteral(".png")));
  }

  // A caller that goes while its cover loads is not touched, and the next
  // share still runs.
  void goneCallerIsNotTouched() {
    auto *caller = new QWidget(window_.get());
    caller->show();
    NetworkImage::shared().clearCache();
    env_->store().hold("GET", QStringLiteral("/images/:folder/:name"), 1);
    DynamicImageGenerator gen;
    bool done = false;
    track(gen.generateAndShareImage(caller, cover("103"), QStringLiteral("باغ"), {}, {}, QStringLiteral("1")), &done);
    QTRY_COMPARE(env_->store().heldCount(), 1);
    delete caller;
    env_->store().releaseHeld();
    QTRY_VERIFY(done);
    QVERIFY(!Overlay::of(window_.get())->topDialog());
    QCOMPARE(documentCardFile(window_.get(), cover()).size(), QSize(1080, 1080));
  }
};

// The child of cardIsAlikeAtEveryScale: the same card made at another
// display scale, copied to the path it is given.
class ShareCardScaleChild : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void run() {
    const QString out = qEnvironmentVariable("LORVENDA_SHARE_CHILD_OUT");
    if (out.isEmpty()) QSKIP("runs only as the child of TestShareCards::cardIsAlikeAtEveryScale");
    testenv::Environment env;
    QVERIFY(env.ok());
    fonts::registerAll();
    Localization::instance().setLocale({QStringLiteral("fa"), QStringLiteral("IR")});
    QWidget window;
    window.resize(1280, 800);
    window.show();
    const QImage card = documentCardFile(&window, env.store().url(QStringLiteral("/images/covers/101.png")));
    QCOMPARE(card.size(), QSize(1080, 1080));
    QVERIFY(QFile::copy(sharecard::outputPath(), out));
  }
};

LORVENDA_TEST(TestShareCards)
LORVENDA_TEST(ShareCardScaleChild)
#include "test_share_cards.moc"
