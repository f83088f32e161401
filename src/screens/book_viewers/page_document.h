#pragma once
// A page model drawn into a QTextDocument through QTextCursor (each run as
// the model shapes it, never folded again), justified (a paragraph of a
// joining script such as Persian at its start, see build()), in the
// reader's font, size, line height and theme colours. Rules, footnote
// markers and images are inline objects of one character each; tables are
// the document's own.
// The document records where each run landed, and that is the one map
// between document positions and the selection text: what is drawn only
// takes document positions and no selection characters, what counts but is
// not drawn the other way round.
#include "screens/book_viewers/page_model.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTextObjectInterface>
#include <optional>
#include <vector>

class QTextDocument;

// The page's display settings, as the reader screens hold them.
struct PageSettings {
  QString fontFamily = QStringLiteral("sans");  // a registered reader family
  double fontSize = 18;                         // logical pixels
  double lineHeight = 1.5;                      // factor of the font size
  QColor textColor = Qt::black;
  QColor backgroundColor = Qt::white;
  // Empty room after the page's end, so its last lines scroll clear of a bar
  // drawn over the bottom of the page.
  int bottomSpace = 0;
  bool operator==(const PageSettings &) const = default;
};

class PageDocument final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
public:
  static constexpr int kPadding = 16;       // the panel's inset
  static constexpr int kEmptyImageSide = 48;  // an image box without a picture or size

  // Fills the empty `doc` with the model's runs; the handler belongs to `doc`.
  static PageDocument *fill(QTextDocument *doc, PageModel model, const PageSettings &settings);
  // The handler that fill() left on `doc`, or null.
  static PageDocument *of(const QTextDocument *doc);

  [[nodiscard]] const PageModel &model() const { return model_; }
  [[nodiscard]] const PageSettings &settings() const { return settings_; }
  [[nodiscard]] QTextDocument *document() const { return doc_; }
  [[nodiscard]] QFont baseFont() const { return base_; }

  // The picture of an image run (null while loading or when it cannot be had).
  [[nodiscard]] QImage image(int run) const { return images_.value(run); }
  void setImage(int run, const QImage &image);
  [[nodiscard]] QSizeF imageBox(int run) const;

  // Where each run landed: its first document position and how many it
  // takes (none for a run that draws nothing).
  [[nodiscard]] int runStart(int run) const { return starts_.at(static_cast<size_t>(run)); }
  [[nodiscard]] int runLength(int run) const { return lengths_.at(static_cast<size_t>(run)); }
  // The run drawn at a document position, or -1.
  [[nodiscard]] int runAtDocument(int documentPosition) const;
  // A document position as a selection-text position: inside something drawn
  // only, the counted character that follows it.
  [[nodiscard]] int selectionPosition(int documentPosition) const;
  // A selection-text position as a document position: where the character
  // there is drawn (`end`: just after the character before it).
  [[nodiscard]] int documentPosition(int selectionPosition, bool end = false) const;

  // The ink of a run's text over its highlight or search mark, where it
  // differs from the run's own ink. The view draws it over the laid-out
  // text: a change of format inside a word would part its joined letters.
  [[nodiscard]] std::optional<QColor> markInk(int run) const {
    return run >= 0 && static_cast<size_t>(run) < markInks_.size() ? markInks_[static_cast<size_t>(run)] : std::nullopt;
  }

  // The pieces of positions [from, to), one per line, in document coordinates.
  struct LineSpan {
    QRectF rect;
    qreal baseline = 0;
  };
  [[nodiscard]] QList<LineSpan> rangeSpans(int from, int to) const;
  // The position of the character under a document point, or -1.
  [[nodiscard]] int characterAt(QPointF point) const;
  // The caret's x and the top of its line at a position, in document coordinates.
  [[nodiscard]] QPointF caretTop(int position) const;

  QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
  void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                  const QTextFormat &format) override;

  static constexpr int kObjectType = 0x1000 + 13;  // QTextFormat::UserObject + 13
  static constexpr int kRunProperty = 0x100000 + 13;

  // Decodes a picture's bytes within the loader's pixel cap; null on failure.
  static QImage decodeImage(const QByteArray &data);

private:
  PageDocument(QTextDocument *doc, PageModel model, const PageSettings &settings);
  void build();
  [[nodiscard]] QFont footnoteFont(const RunStyle &style) const;
  // The colour a run's text is drawn in: its own colour, readable on the page.
  [[nodiscard]] QColor ownInk(const PageRun &run) const;
  // The ink of a marked run's text where the mark needs another (see markInk()).
  [[nodiscard]] std::optional<QColor> inkOverMark(const PageRun &run) const;
  [[nodiscard]] double availableWidth() const;
  // Whether the page's face draws every character of its text in the styles
  // it is drawn in, with no fallback face.
  [[nodiscard]] bool drawnByOwnFace() const;

  QTextDocument *doc_;
  PageModel model_;
  PageSettings settings_;
  QFont base_;
  QHash<int, QImage> images_;
  std::vector<int> starts_;
  std::vector<int> lengths_;
  // Per run, as markInk() tells it: worked out once, asked at every paint.
  std::vector<std::optional<QColor>> markInks_;
  // The runs in the order they went into the document (a right-to-left
  // table's rows go in from their last cell).
  std::vector<int> order_;
};
