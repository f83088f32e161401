#include "widgets/responsive.h"

#include <QDebug>
#include <QResizeEvent>
#include <QTimer>
#include <exception>

namespace {
Responsive::ParentedBuilder inPlace(Responsive::Builder builder) {
  if (!builder) return {};
  return [builder = std::move(builder)](QWidget *) { return builder(); };
}
}  // namespace

Responsive::Responsive(Builder mobile, Builder tablet, Builder desktop, QWidget *parent)
    : Responsive(inPlace(std::move(mobile)), inPlace(std::move(tablet)), inPlace(std::move(desktop)), parent) {}

Responsive::Responsive(ParentedBuilder mobile, ParentedBuilder tablet, ParentedBuilder desktop, QWidget *parent)
    : QWidget(parent), mobile_(std::move(mobile)), tablet_(std::move(tablet)), desktop_(std::move(desktop)) {
  // The width is the parent's to give: a form's own minimum must not push
  // back on it, or the threshold could never be crossed downwards.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

Responsive::Form Responsive::formForWidth(int width) {
  if (width >= desktopFrom) return Form::Desktop;
  if (width >= tabletFrom) return Form::Tablet;
  return Form::Mobile;
}

void Responsive::rebuild() {
  if (form_ == Form::None) {
    choose(width());
    return;
  }
  build(form_);
}

void Responsive::choose(int width) {
  const Form next = formForWidth(width);
  if (next == form_ && current_) return;
  build(next);
}

void Responsive::build(Form form) {
  const ParentedBuilder &builder = form == Form::Desktop ? desktop_ : form == Form::Tablet ? tablet_ : mobile_;
  if (current_) {
    current_->hide();
    current_->deleteLater();
    current_ = nullptr;
  }
  QWidget *next = nullptr;
  try {
    next = builder ? builder(this) : nullptr;
  } catch (const std::exception &e) {
    qWarning() << "Responsive: building the form failed:" << e.what();
  } catch (...) {
    qWarning() << "Responsive: building the form failed";
  }
  const bool changed = form != form_;
  form_ = form;
  current_ = next;
  if (current_) {
    if (current_->parentWidget() != this) current_->setParent(this);
    current_->setGeometry(rect());
    current_->show();
  }
  updateGeometry();
  if (changed) Q_EMIT formChanged(form_);
}

bool Responsive::hasGivenWidth() const {
  // A child that no one has sized yet still has Qt's default size; its
  // parent's layout is about to give the real one.
  return isWindow() || testAttribute(Qt::WA_Resized);
}

void Responsive::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (form_ == Form::None && !hasGivenWidth()) return;
  choose(event->size().width());
  if (current_) current_->setGeometry(rect());
}

void Responsive::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (form_ != Form::None) return;
  if (hasGivenWidth()) {
    choose(width());
    return;
  }
  // Should no layout size us, build for what we have once the pending
  // layout requests have run.
  QTimer::singleShot(0, this, [this] {
    if (form_ == Form::None) choose(width());
  });
}

QSize Responsive::sizeHint() const { return current_ ? current_->sizeHint() : QSize(0, 0); }

QSize Responsive::minimumSizeHint() const {
  return QSize(0, current_ ? current_->minimumSizeHint().height() : 0);
}

bool Responsive::hasHeightForWidth() const { return current_ && current_->hasHeightForWidth(); }

int Responsive::heightForWidth(int width) const { return current_ ? current_->heightForWidth(width) : -1; }
