#pragma once
// The failure view: a window-sized box with the error text and a retry icon.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

// The retry icon: a circular "refresh" arrow drawn in the brand colour.
class RetryButton final : public QAbstractButton {
  Q_OBJECT
public:
  explicit RetryButton(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
};

class AppErrorWidget final : public QWidget {
  Q_OBJECT
public:
  explicit AppErrorWidget(std::function<void()> onRetry, QWidget *parent = nullptr);

  [[nodiscard]] QAbstractButton *retryButton() const { return retry_; }
  // The window's size; a parent with room for it gives it all.
  [[nodiscard]] QSize sizeHint() const override;

protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void followWindow();
  void fitToWindow();
  void retry();

  std::function<void()> onRetry_;
  QAbstractButton *retry_ = nullptr;
  QPointer<QWidget> watchedWindow_;
};
