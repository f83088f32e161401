#pragma once
// The download-or-open wrapper of a book tile or button: a tap downloads the
// archive of a bought book or of a free sample with the stored token (unless
// the archive is in the data folder already) and hands it to the archive
// opening, which imports or extracts it and pushes the reader. While a
// download runs, a small progress circle shows over the child and taps are
// ignored.
//
// Archives go to a ".part" file, renamed into place only when complete and
// readable as a zip; a failed transfer leaves no file. File names and
// address segments are made of digits only.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class ProgressCircle;

class DynamicFileDownloader final : public QWidget {
  Q_OBJECT
public:
  // `documentId` names the archive and the download address, `bookKey` the
  // book; both must be digits. `data` is the document map (a study record's
  // document is under "document"). The downloader takes `child` over.
  DynamicFileDownloader(QString documentId, QString bookKey, int fileType, QWidget *child, QVariantMap data,
                        bool isSample, QWidget *parent = nullptr);

  // The downloader around `child` for a document map: id, book key (the
  // "web_id" up to its first "-") and file type from the map, or from its
  // "document" where it has one. The document page strips a leading "00"
  // from the id; the library keeps it as it is.
  static DynamicFileDownloader *forDocument(const QVariantMap &data, bool isSample, QWidget *child,
                                            bool stripLeadingZeros, QWidget *parent = nullptr);

  // The download address: the service's base, "/v2/documents/", the id and
  // "/download" (a sample: "/download/sample/zip").
  [[nodiscard]] QString url() const;
  // The document id followed by ".zip".
  [[nodiscard]] QString fileName() const { return documentId_ + QStringLiteral(".zip"); }
  [[nodiscard]] QString id() const { return bookKey_; }
  [[nodiscard]] int fileType() const { return fileType_; }
  [[nodiscard]] bool isSample() const { return isSample_; }
  [[nodiscard]] QWidget *child() const { return child_; }
  [[nodiscard]] QVariantMap data() const { return data_; }
  [[nodiscard]] bool isDownloading() const { return isDownloading_; }
  // The name the archive is stored under: a sample's ends with ".zip000000".
  [[nodiscard]] QString trueName() const { return trueName_; }

  // What a tap does (_downloadOrOpenFile).
  QCoro::Task<void> downloadOrOpenFile();

  static constexpr int inactivityTimeoutMs = 30000;

Q_SIGNALS:
  void downloadingChanged(bool downloading);
  // A tap has been handled and the downloader is idle again.
  void tapHandled();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void setFileTrueName_();
  [[nodiscard]] QString getSavePath_() const;
  void openFile_(const QString &path);
  void setDownloading(bool on);
  void placeCircle();

  QString documentId_;
  QString bookKey_;
  int fileType_;
  QPointer<QWidget> child_;
  QVariantMap data_;
  bool isSample_;
  bool isDownloading_ = false;
  QString trueName_;
  QVariantMap localData_;
  ProgressCircle *circle_ = nullptr;
};
