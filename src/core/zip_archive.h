#pragma once
// Read-only zip archives over libzip, for archives that come from outside:
// the number of entries, each entry's and the total uncompressed size and the
// compression ratio are capped, both as the archive declares them and as the
// bytes actually come out, so a bomb or a lying header ends in an error and
// never in a full disk or memory. Entry names are only data to match against;
// nothing here turns a name into a path. Encrypted entries are refused.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QIODevice;

struct ZipLimits {
  qint64 maxEntries = 10000;
  qint64 maxEntrySize = qint64(1) << 30;  // uncompressed bytes of one entry
  qint64 maxTotalSize = qint64(2) << 30;  // uncompressed bytes of all entries
  double maxRatio = 100;                  // uncompressed / compressed bytes of one entry
  qint64 ratioFloor = qint64(1) << 20;    // smaller entries are not held to the ratio
};

class ZipArchive final {
public:
  ~ZipArchive();
  ZipArchive(const ZipArchive &) = delete;
  ZipArchive &operator=(const ZipArchive &) = delete;

  // Opens a file or a buffer; null with *error when it is not a zip archive,
  // is damaged, or breaks a limit by what it declares.
  static std::unique_ptr<ZipArchive> open(const QString &path, const ZipLimits &limits = {},
                                          QString *error = nullptr);
  static std::unique_ptr<ZipArchive> fromData(const QByteArray &data, const ZipLimits &limits = {},
                                              QString *error = nullptr);

  [[nodiscard]] int count() const { return static_cast<int>(names_.size()); }
  // Entry names in archive order (folders end with "/").
  [[nodiscard]] const QStringList &names() const { return names_; }
  // The first entry whose whole name ends with `ending` (letter case counts), or -1.
  [[nodiscard]] int findEnding(const QString &ending) const;
  // The entry of exactly this name, or -1.
  [[nodiscard]] int find(const QString &name) const { return static_cast<int>(names_.indexOf(name)); }
  [[nodiscard]] qint64 declaredSize(int index) const;

  // An entry's bytes, or nullopt with *error.
  std::optional<QByteArray> read(int index, QString *error = nullptr);
  // Streams an entry into a device; false with *error (the device may then
  // hold part of it).
  bool readTo(int index, QIODevice &out, QString *error = nullptr);
  // Writes an entry to a new file renamed over `path` only when whole.
  bool extractTo(int index, const QString &path, QString *error = nullptr);

  // What the last failed read failed on: the archive (damaged, a cap, an
  // encrypted entry) or the device written to.
  enum class Failure { None, Archive, Output };
  [[nodiscard]] Failure lastFailure() const { return failure_; }

private:
  struct Handle;
  ZipArchive(std::unique_ptr<Handle> handle, const ZipLimits &limits);
  bool load(QString *error);

  std::unique_ptr<Handle> handle_;
  ZipLimits limits_;
  QStringList names_;
  QList<qint64> sizes_;
  QList<qint64> compressed_;
  QList<bool> encrypted_;
  qint64 readSoFar_ = 0;
  Failure failure_ = Failure::None;  // uncompressed bytes handed out, against maxTotalSize
};
