/*
 * Renders sample pages with the shared page view and gives selections a small dark toolbar of copy
 * and select-all buttons. A finished selection schedules the toolbar for the next event loop turn;
 * clearing the selection, moving the view, a new page or destruction removes it. Each show first
 * removes the last toolbar, so at most one exists, placed on the window at the selection's middle.
 */
#include "screens/sample_viewer/sample_html_viewer.h"

#include "core/fonts.h"
#include "core/localization.h"
#include "screens/book_viewers/custom_text_selection_controls.h"
#include "screens/book_viewers/page_dialogs.h"
#include "widgets/rounded_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace {
// The plain toolbar: copy and select all, on a dark card.
class PlainToolbar final : public RoundedPanel {
public:
  // A child of the top-level window, so it can sit above any widget in it.
  explicit PlainToolbar(QWidget *window) : RoundedPanel(QColor(0xFF424242), 8, window) {
    setObjectName(QStringLiteral("sampleSelectionToolbar"));
  }
};

QPushButton *toolbarButton(const QString &text, const QString &name, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(name);
  QFont f(fonts::family(QStringLiteral("sans")));
  f.setPixelSize(14);
  b->setFont(f);
  // No focus: pressing a button leaves keyboard focus where it was.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; background: transparent; padding: 10px 14px; }"
                                  "QPushButton:hover { background: rgba(255, 255, 255, 30); border-radius: 8px; }"));
  return b;
}
}  // namespace

SampleHtmlViewer::SampleHtmlViewer(QWidget *parent) : PageView(parent) {
  setObjectName(QStringLiteral("sampleHtmlViewer"));
  textView()->setHighlightsTappable(false);
  // Shown after the frame that made the selection.
  connect(textView(), &PageTextView::selectionFinished, this, [this] {
    QTimer::singleShot(0, this, &SampleHtmlViewer::showToolbar);
  });
  connect(textView(), &PageTextView::selectionCleared, this, &SampleHtmlViewer::hideToolbar);
  connect(textView(), &PageTextView::viewMoved, this, &SampleHtmlViewer::hideToolbar);
}

SampleHtmlViewer::~SampleHtmlViewer() { hideToolbar(); }

void SampleHtmlViewer::setPage(const QString &html, const PageSettings &settings, const QString &bookId, int pageNumber,
                               const QString &keyword, BookDatabase *db, const QString &display) {
  Q_UNUSED(keyword);
  // The old toolbar belongs to the old page's selection, so it goes before the new page is drawn.
  hideToolbar();
  setPlace(db, bookId, pageNumber);
  PageModelInput in;
  in.html = html;
  in.display = display;
  in.textColor = settings.textColor;
  in.backgroundColor = settings.backgroundColor;
  draw(std::move(in), true, settings);
}

// A toolbar that exists but is hidden counts as none.
QWidget *SampleHtmlViewer::toolbar() const { return toolbar_ && toolbar_->isVisible() ? toolbar_.data() : nullptr; }

void SampleHtmlViewer::showToolbar() {
  hideToolbar();
  PageTextView *text = textView();
  // Also reached from the timer and from select-all, when the selection may be gone or the page
  // unset; then no toolbar is made.
  if (!text->hasSelection() || !text->page()) return;
  auto *bar = new PlainToolbar(window());
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(0);
  auto *copy = toolbarButton(loc::t("copy"), QStringLiteral("sampleCopy"), bar);
  auto *all = toolbarButton(loc::t("select_all"), QStringLiteral("sampleSelectAll"), bar);
  row->addWidget(copy);
  row->addWidget(all);
  connect(copy, &QPushButton::clicked, this, [this] {
    QApplication::clipboard()->setText(textView()->selectedShownText());
    page_dialogs::plainNotice(this, loc::t("copied_to_clipboard"));
    hideToolbar();
  });
  connect(all, &QPushButton::clicked, this, [this] {
    textView()->selectAll();
    // Shown again so the toolbar moves to the middle of the new, whole selection; showToolbar
    // removes this bar first.
    showToolbar();
  });
  bar->adjustSize();
  bar->move(CustomTextSelectionControls::toolbarPosition(text->textRegion().topLeft() + text->selectionMidpoint(),
                                                         window()->size()));
  bar->show();
  bar->raise();
  toolbar_ = bar;
}

void SampleHtmlViewer::hideToolbar() {
  if (!toolbar_) return;
  toolbar_->hide();
  // deleteLater, not delete: this can run inside the bar's own copy button handler.
  toolbar_->deleteLater();
  toolbar_ = nullptr;
}
