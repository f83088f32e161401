#pragma once
// The tablet and mobile chrome of the shell: the top block (brand chip,
// competitions, gift and cart buttons, search field) and the curved bottom
// navigation bar.
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVariantAnimation;

// One entry of the bottom bar.
struct BottomBarEntry {
  QString label;          // translated
  QString icon;           // resource path, 24 x 24 with the label below
  QString iconSelected;   // resource path, 28 x 28 on the raised button
  QSize iconSelectedSize = QSize(28, 28);
};

// A white bar whose selected entry sits raised on a brand-coloured button
// above a curved notch; the notch glides to a new entry over 600 ms.
class CurvedNavigationBar final : public QWidget {
  Q_OBJECT
public:
  static constexpr int barHeight = 60;
  static constexpr int rise = 22;  // room above the bar for the raised button
  static constexpr int animationMs = 600;

  CurvedNavigationBar(QList<BottomBarEntry> entries, int index, QWidget *parent = nullptr);

  void setEntries(QList<BottomBarEntry> entries);
  // Moves the selection (animated when visible).
  void setIndex(int index);
  [[nodiscard]] int index() const { return index_; }
  // Centre of an entry along the bar, following the layout direction.
  [[nodiscard]] qreal entryCentre(qreal position) const;
  [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
  void tapped(int index);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  [[nodiscard]] int entryAt(const QPoint &pos) const;
  QList<BottomBarEntry> entries_;
  int index_ = 0;
  qreal position_ = 0;  // animated index
  QVariantAnimation *animation_;
};

// The white block above the outlet on tablets and phones.
class MobileTopBlock final : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void()> competitions;
    std::function<void()> gift;
    std::function<void()> cart;
    std::function<void()> search;  // the search icon or a submitted field
    std::function<void(const QString &)> textEdited;
    int cartCount = 0;                             // the badge's count until its list arrives
    std::function<void(int)> cartCountChanged;
  };

  MobileTopBlock(const QString &searchText, bool rtl, Actions actions, QWidget *parent = nullptr);
  [[nodiscard]] QLineEdit *searchField() const { return search_; }

private:
  QWidget *topBar_(bool rtl);
  QWidget *searchRow_(const QString &text, bool rtl);
  Actions actions_;
  QLineEdit *search_ = nullptr;
};
