#pragma once
// Sections with a header each, all closed at first; a tap on a header opens
// its section or closes it, and opening one closes the one that was open.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

class QVBoxLayout;

class Accordion final : public QWidget {
  Q_OBJECT
public:
  // Paints a header's leading icon into a square of the given side.
  using IconPainter = std::function<void(class QPainter &, const QRectF &, const QColor &)>;

  struct Style {
    QColor accent = QColor(0xFF009883);   // header text, icon and arrow
    QColor headerBackground = Qt::white;
    QColor contentBackground = Qt::white;
    QFont font;
    int headerHeight = 48;
    int radius = 10;
    int spacing = 8;   // between sections
  };

  explicit Accordion(Style style, QWidget *parent = nullptr);

  // Adds a closed section; `content` is taken over. Returns its index.
  int addSection(const QString &title, IconPainter icon, QWidget *content);
  [[nodiscard]] int count() const { return static_cast<int>(sections_.size()); }
  // The open section, or -1.
  [[nodiscard]] int openIndex() const { return open_; }
  // Opens a section (closing the open one); -1 closes all.
  void setOpenIndex(int index);
  // What a tap on a header does.
  void toggle(int index);
  [[nodiscard]] QWidget *header(int index) const;
  [[nodiscard]] QWidget *content(int index) const;

Q_SIGNALS:
  void openIndexChanged(int index);

private:
  struct Section {
    QWidget *header = nullptr;
    QWidget *body = nullptr;
    QWidget *content = nullptr;
  };
  Style style_;
  QVBoxLayout *column_;
  QList<Section> sections_;
  int open_ = -1;
};
