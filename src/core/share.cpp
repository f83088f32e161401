/*
 * Builds the share panel that shows in the window's overlay, and the coroutine that waits for it
 * to close. shareFile wraps an Item in a SharePanel, hands it to the overlay as a dialog and
 * resumes when the dialog closes or is destroyed. The panel's buttons write the PNG bytes through
 * a save chooser, put the picture or the text on the clipboard, or close the overlay dialog that
 * holds the panel. There is one chooser for the whole process: the one set by setSaveChooser, or
 * else the system file dialog, opened without a nested loop.
 */
#include "core/share.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "core/overlay.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace {
const QColor kBrand(0xFF009883);
constexpr int kPreview = 360;

// Built empty on first use; while it stays empty, saveImage goes to the system dialog.
share::SaveChooser &chooser() {
  static share::SaveChooser c;
  return c;
}

// The system's save dialog, shown without a nested event loop.
void systemChooser(QWidget *parent, const QString &suggested, std::function<void(const QString &)> done) {
  auto *dialog = new QFileDialog(parent, loc::t("save_image"), suggested, QStringLiteral("PNG (*.png)"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(QStringLiteral("png"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Both handlers share the flag, and it outlives this function. After a choice, fileSelected has
  // already called done, so finished does not call it again with an empty path; a cancel reaches
  // only finished.
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString &file) {
    *answered = true;
    done(file);
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
    if (!*answered) done(QString());
  });
  // open() returns at once. The dialog deletes itself when closed, and both connections go with it
  // because it is their context.
  dialog->open();
  // Paths read from the left in every interface: Qt's own dialog would show
  // the folder with its slashes at the wrong end and cut the places' names.
  for (const char *name : {"lookInCombo", "sidebar"})
    if (auto *w = dialog->findChild<QWidget *>(QLatin1String(name))) w->setLayoutDirection(Qt::LeftToRight);
}

// The card, scaled down to the width the dialog gives, never above 360.
class CardPreview final : public QWidget {
public:
  // `image` is the card already scaled for the preview (see share::Item).
  CardPreview(const QImage &image, QWidget *parent) : QWidget(parent), image_(image) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setMaximumWidth(kPreview);
  }
  [[nodiscard]] QSize sizeHint() const override { return QSize(kPreview, kPreview); }
  [[nodiscard]] QSize minimumSizeHint() const override { return QSize(160, 160); }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // The preview stays square up to 360: a width of 300 asks for 300 of height, and a width of 500
  // still asks for 360.
  [[nodiscard]] int heightForWidth(int width) const override { return qMin(width, kPreview); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // The image is drawn into the largest centred square. At 300 by 360 the target is (0, 30, 300,
    // 300), clipped to corners of radius 10.
    const int s = qMin(width(), height());
    const QRectF target((width() - s) / 2.0, (height() - s) / 2.0, s, s);
    QPainterPath clip;
    clip.addRoundedRect(target, 10, 10);
    p.setClipPath(clip);
    p.drawImage(target, image_);
  }

private:
  QImage image_;
};

QPushButton *button(const QString &name, const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  // The panel's style sheet selects buttons by this object name; that is how shareSaveImage gets
  // its filled look.
  b->setObjectName(name);
  b->setCursor(Qt::PointingHandCursor);
  QFont f(fonts::family(QStringLiteral("sans")));
  f.setPixelSize(14);
  b->setFont(f);
  b->setMinimumHeight(38);
  return b;
}

// One style sheet for the whole panel: parsed once, not once per button.
const char kPanelStyle[] =
    "QPushButton { background: white; color: #009883; border: 1px solid #009883; border-radius: 10px;"
    " padding: 6px 12px; }"
    "QPushButton#shareSaveImage { background: #009883; color: white; border: none; }"
    "QPushButton:focus { border: 2px solid #015247; }"
    "QTextEdit { background: #F5F5F5; border: none; border-radius: 8px; padding: 4px; }";

void notice(QWidget *context, const QString &text, const QColor &color) {
  // Without an overlay above context, the notice is dropped silently.
  if (Overlay *overlay = Overlay::of(context)) {
    NoticeOptions o;
    o.background = color;
    o.fontFamily = fonts::family(QStringLiteral("sans"));
    overlay->showNotice(text, o);
  }
}

// Completes when the dialog closes or goes with its window.
class DialogEnd final : public QObject {
  Q_OBJECT
public:
  // Either signal ends the wait: the dialog closing, or the handle being destroyed with its
  // window. shareFile resumes in both cases.
  explicit DialogEnd(OverlayHandle *handle) {
    connect(handle, &OverlayHandle::closed, this, &DialogEnd::ended);
    connect(handle, &QObject::destroyed, this, &DialogEnd::ended);
  }

Q_SIGNALS:
  void ended();
};
}  // namespace

namespace share {
void setSaveChooser(SaveChooser c) { chooser() = std::move(c); }

// Traced: " ../a/b " is trimmed and becomes ".._a_b", loses its leading dots to give "_a_b", and
// ends as "_a_b.png"; a title made only of blanks or dots gets the fixed fallback name.
QString suggestedFileName(const QString &title) {
  QString name;
  for (const QChar c : title.trimmed()) {
    const QChar::Category cat = c.category();
    const bool bad = c == QLatin1Char('/') || c == QLatin1Char('\\') || cat == QChar::Other_Control ||
                     cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
    name += bad ? QLatin1Char('_') : c;
  }
  // No hidden file, and room for ".png" within 255 bytes.
  while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
  while (name.toUtf8().size() > 200) name.chop(1);
  // A cut that split a surrogate pair drops its half.
  if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
  if (name.trimmed().isEmpty()) name = QStringLiteral("lorvenda");
  return name + QStringLiteral(".png");
}

QCoro::Task<void> shareFile(QWidget *context, Item item) {
  Overlay *overlay = Overlay::of(context);
  // With no overlay for context, the coroutine finishes at once and no panel is made; a null
  // handle below ends it the same way.
  if (!overlay) co_return;
  auto *panel = new SharePanel(std::move(item));
  DialogOptions o;
  o.radius = 16;
  OverlayHandle *handle = overlay->showDialog(panel, o);
  if (!handle) co_return;
  // DialogEnd lives in the coroutine frame, so its connections last exactly as long as the wait.
  DialogEnd end(handle);
  co_await qCoro(&end, &DialogEnd::ended);
}
}  // namespace share

SharePanel::SharePanel(share::Item item, QWidget *parent) : QWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("sharePanel"));
  // Every part as wide as the card's picture, narrower on a narrow window.
  setMaximumWidth(kPreview + 40);
  setStyleSheet(QString::fromLatin1(kPanelStyle));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(12);
  // When there is no preview, the full image is used instead, and CardPreview scales it as it
  // paints.
  auto *preview = new CardPreview(item_.preview.isNull() ? item_.image : item_.preview, this);
  preview->setObjectName(QStringLiteral("sharePreview"));
  column->addWidget(preview);

  // The text, plain, selectable, wrapped anywhere: the link has no blanks.
  auto *text = new QTextEdit(this);
  text->setObjectName(QStringLiteral("shareText"));
  text->setAcceptRichText(false);
  text->setPlainText(item_.text);
  text->setReadOnly(true);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Each paragraph runs in the direction of its own first strong letter.
  for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    // A line in Arabic script followed by a line holding only the link gives one right-to-left
    // block and one left-to-right block.
    format.setLayoutDirection(block.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    cursor.setBlockFormat(format);
  }
  text->setFrameShape(QFrame::NoFrame);
  text->setFocusPolicy(Qt::ClickFocus);
  text->setFixedHeight(96);
  QFont f(fonts::family(QStringLiteral("sans")));
  f.setPixelSize(13);
  text->setFont(f);
  column->addWidget(text);

  auto *grid = new QGridLayout;
  grid->setSpacing(8);
  QPushButton *save = button(QStringLiteral("shareSaveImage"), loc::t("save_image"), this);
  QPushButton *copyImg = button(QStringLiteral("shareCopyImage"), loc::t("copy_image"), this);
  QPushButton *copyTxt = button(QStringLiteral("shareCopyText"), loc::t("copy_text"), this);
  QPushButton *close = button(QStringLiteral("shareClose"), loc::t("close"), this);
  grid->addWidget(save, 0, 0);
  grid->addWidget(copyImg, 0, 1);
  grid->addWidget(copyTxt, 1, 0);
  grid->addWidget(close, 1, 1);
  auto *buttons = new QWidget(this);
  buttons->setLayout(grid);
  // The grid's margins are zeroed so that the buttons line up with the preview and the text above
  // them.
  grid->setContentsMargins(0, 0, 0, 0);
  column->addWidget(buttons);
  connect(save, &QPushButton::clicked, this, &SharePanel::saveImage);
  connect(copyImg, &QPushButton::clicked, this, &SharePanel::copyImage);
  connect(copyTxt, &QPushButton::clicked, this, &SharePanel::copyText);
  connect(close, &QPushButton::clicked, this, &SharePanel::closePanel);
}

void SharePanel::saveImage() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // A Pictures folder that was never made would open the dialog in the
  // working directory: the home folder then.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString suggested = QDir(folder).filePath(share::suggestedFileName(item_.title));
  // A chooser may answer after the panel or its window is gone. So done holds the PNG bytes by
  // value and both widgets through QPointer, and it shows a notice or emits saved only while they
  // still exist.
  QPointer<SharePanel> self(this);
  const QByteArray png = item_.png;
  QPointer<QWidget> win = window();
  auto done = [self, png, win](const QString &chosen) {
    // An empty choice is a cancel: nothing is written, no notice is shown and no saved signal is
    // sent.
    if (chosen.isEmpty()) return;
    QString path = chosen;
    // The suffix test ignores case, so "card.PNG" is kept as it is and "card" becomes "card.png".
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
    QSaveFile file(path);
    // Success needs the open, every byte written and the commit. QSaveFile writes to a temporary
    // file and puts it in place only on commit, so a failure leaves any earlier file as it was.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit();
    if (!ok) qWarning().noquote() << "Share: cannot save the card:" << file.errorString();
    if (win) notice(win, ok ? loc::t("image_saved") : loc::t("an_error_occurred"), ok ? kBrand : QColor(0xFFF44336));
    if (self) Q_EMIT self->saved(ok ? path : QString());
  };
  const share::SaveChooser &c = chooser();
  if (c)
    c(window(), suggested, done);
  else
    systemChooser(window(), suggested, done);
}

void SharePanel::copyImage() {
  // The full-size image goes on the clipboard, not the preview.
  QGuiApplication::clipboard()->setImage(item_.image);
  notice(this, loc::t("copied_to_clipboard"), kBrand);
}

void SharePanel::copyText() {
  QGuiApplication::clipboard()->setText(item_.text);
  notice(this, loc::t("copied_to_clipboard"), kBrand);
}

void SharePanel::closePanel() {
  // Does nothing when the panel is not inside an overlay dialog.
  if (OverlayHandle *h = OverlayHandle::containing(this)) h->close();
}

#include "share.moc"
