#include "core/zip_archive.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <limits>
#include <zip.h>

struct ZipArchive::Handle {
  zip_t *zip = nullptr;
  QByteArray data;  // the buffer a buffer-backed archive reads from
  ~Handle() {
    if (zip) zip_discard(zip);
  }
};

namespace {
QString libzipError(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&e));
  zip_error_fini(&e);
  return text;
}

void setError(QString *error, const QString &text) {
  if (error) *error = text;
}

constexpr qint64 kBlock = 64 * 1024;
}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, const ZipLimits &limits)
    : handle_(std::move(handle)), limits_(limits) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open(const QString &path, const ZipLimits &limits, QString *error) {
  int code = 0;
  zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) {
    setError(error, QStringLiteral("not a readable zip archive: %1").arg(libzipError(code)));
    return nullptr;
  }
  auto handle = std::make_unique<Handle>();
  handle->zip = z;
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(handle), limits));
  if (!archive->load(error)) return nullptr;
  return archive;
}

std::unique_ptr<ZipArchive> ZipArchive::fromData(const QByteArray &data, const ZipLimits &limits, QString *error) {
  auto handle = std::make_unique<Handle>();
  handle->data = data;
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t *source = zip_source_buffer_create(handle->data.constData(),
                                                  static_cast<zip_uint64_t>(handle->data.size()), 0, &e);
  if (!source) {
    setError(error, QStringLiteral("not a readable zip archive: %1").arg(QString::fromUtf8(zip_error_strerror(&e))));
    zip_error_fini(&e);
    return nullptr;
  }
  zip_t *z = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
  if (!z) {
    zip_source_free(source);
    setError(error, QStringLiteral("not a readable zip archive: %1").arg(QString::fromUtf8(zip_error_strerror(&e))));
    zip_error_fini(&e);
    return nullptr;
  }
  zip_error_fini(&e);
  handle->zip = z;
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(handle), limits));
  if (!archive->load(error)) return nullptr;
  return archive;
}

bool ZipArchive::load(QString *error) {
  const zip_int64_t n = zip_get_num_entries(handle_->zip, 0);
  if (n < 0) {
    setError(error, QStringLiteral("damaged zip archive"));
    return false;
  }
  if (n > limits_.maxEntries) {
    setError(error, QStringLiteral("the archive holds %1 entries, more than %2").arg(n).arg(limits_.maxEntries));
    return false;
  }
  qint64 total = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(handle_->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
      setError(error, QStringLiteral("damaged zip archive: entry %1 cannot be read").arg(i));
      return false;
    }
    const qint64 size = st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max())
                            ? std::numeric_limits<qint64>::max()
                            : static_cast<qint64>(st.size);
    const qint64 comp = static_cast<qint64>(std::min<zip_uint64_t>(st.comp_size, std::numeric_limits<qint64>::max()));
    if (size > limits_.maxEntrySize) {
      setError(error, QStringLiteral("entry %1 declares %2 bytes, more than %3").arg(i).arg(size).arg(limits_.maxEntrySize));
      return false;
    }
    if (size > limits_.ratioFloor && static_cast<double>(size) > limits_.maxRatio * static_cast<double>(comp)) {
      setError(error, QStringLiteral("entry %1 is compressed more than %2 to 1").arg(i).arg(limits_.maxRatio));
      return false;
    }
    total += size;
    if (total > limits_.maxTotalSize) {
      setError(error, QStringLiteral("the entries declare more than %1 bytes").arg(limits_.maxTotalSize));
      return false;
    }
    names_.append(QString::fromUtf8(st.name));
    sizes_.append(size);
    compressed_.append(comp);
    encrypted_.append((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
  }
  return true;
}

int ZipArchive::findEnding(const QString &ending) const {
  for (int i = 0; i < count(); ++i)
    if (names_.at(i).endsWith(ending, Qt::CaseSensitive)) return i;
  return -1;
}

qint64 ZipArchive::declaredSize(int index) const {
  return index >= 0 && index < count() ? sizes_.at(index) : -1;
}

bool ZipArchive::readTo(int index, QIODevice &out, QString *error) {
  failure_ = Failure::Archive;
  if (index < 0 || index >= count()) {
    setError(error, QStringLiteral("no entry %1").arg(index));
    return false;
  }
  if (encrypted_.at(index)) {
    setError(error, QStringLiteral("entry %1 is encrypted").arg(index));
    return false;
  }
  zip_file_t *file = zip_fopen_index(handle_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    setError(error, QStringLiteral("entry %1 cannot be opened: %2")
                        .arg(index)
                        .arg(QString::fromUtf8(zip_error_strerror(zip_get_error(handle_->zip)))));
    return false;
  }
  const qint64 declared = sizes_.at(index);
  const qint64 comp = compressed_.at(index);
  QByteArray buffer(kBlock, Qt::Uninitialized);
  qint64 got = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
    if (n < 0) {
      setError(error, QStringLiteral("entry %1 is damaged: %2")
                          .arg(index)
                          .arg(QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)))));
      ok = false;
      break;
    }
    if (n == 0) break;
    got += n;
    readSoFar_ += n;
    // The bytes themselves are held to the limits, whatever the header said.
    if (got > declared) {
      setError(error, QStringLiteral("entry %1 holds more than the %2 bytes it declares").arg(index).arg(declared));
      ok = false;
      break;
    }
    if (got > limits_.maxEntrySize || readSoFar_ > limits_.maxTotalSize) {
      setError(error, QStringLiteral("entry %1 is larger than allowed").arg(index));
      ok = false;
      break;
    }
    if (got > limits_.ratioFloor && static_cast<double>(got) > limits_.maxRatio * static_cast<double>(comp)) {
      setError(error, QStringLiteral("entry %1 is compressed more than %2 to 1").arg(index).arg(limits_.maxRatio));
      ok = false;
      break;
    }
    if (out.write(buffer.constData(), n) != n) {
      failure_ = Failure::Output;
      setError(error, QStringLiteral("cannot write entry %1: %2").arg(index).arg(out.errorString()));
      ok = false;
      break;
    }
  }
  zip_fclose(file);
  if (ok && got != declared) {
    setError(error, QStringLiteral("entry %1 is cut short").arg(index));
    ok = false;
  }
  if (ok) failure_ = Failure::None;
  return ok;
}

std::optional<QByteArray> ZipArchive::read(int index, QString *error) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  if (!readTo(index, buffer, error)) return std::nullopt;
  return out;
}

bool ZipArchive::extractTo(int index, const QString &path, QString *error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    failure_ = Failure::Output;
    setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  if (!readTo(index, file, error)) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    failure_ = Failure::Output;
    setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}
