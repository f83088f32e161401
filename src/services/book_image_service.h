#pragma once
// Covers of downloaded books on disk: "<book key>.jpg" in the "images" folder
// of the data folder, whatever the image's own format, and the view of a
// stored cover for the offline list. Stateless; the operations are static so
// a caller may start one and drop the service at once.
#include <QCoro/QCoroTask>
#include <QString>
#include <QImage>
#include <QWidget>
#include <optional>

struct CoverDownload {
  QString path;   // the stored cover
  QString error;  // empty on success
  [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

class BookImageService {
public:
  // Fetches the image address (http or https, no headers) and stores the
  // bytes as the book's cover, replacing an older one. Two fetches of one
  // book at once share one request.
  static QCoro::Task<CoverDownload> downloadImage(QString bookKey, QString imageAddress);
  // A view of the book's stored cover.
  static QWidget *getImageWidget(const QString &bookKey, QWidget *parent = nullptr);

  // The cover file's path when it exists.
  static std::optional<QString> localFilePath_(const QString &fileName);
  // The path of a file in the cover folder, made when missing; empty for a
  // name that is not a book key followed by ".jpg".
  static QString getSavePath_(const QString &fileName);

  static constexpr qint64 maxBytes = 10 * 1024 * 1024;
  static constexpr int timeoutMs = 30000;
};

// The cover view: a progress circle while the file is looked up, then the
// image, or a broken-image icon when there is no cover, or an
// image-not-supported icon when the file went away or cannot be read.
class BookCoverView final : public QWidget {
  Q_OBJECT
public:
  enum class State { Loading, Image, Broken, Unsupported };
  explicit BookCoverView(QString bookKey, QWidget *parent = nullptr);
  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] QImage image() const { return image_; }

Q_SIGNALS:
  void stateChanged();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void lookUp();
  void setState(State state);

  QString bookKey_;
  State state_ = State::Loading;
  QImage image_;
};
