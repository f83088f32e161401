/*
 * Opens a zip archive from a file or from memory and reads its entries under size limits, with
 * libzip loaded at run time. Opening checks every entry's header against the limits before an
 * archive is returned, recording name, declared and compressed size and encryption per entry.
 * Reading streams an entry in fixed blocks through a sink and holds the bytes actually produced to
 * the same limits before each block reaches the sink. read() collects into memory, readTo() writes
 * to a device, and extractTo() writes a file that appears only when the whole entry was read.
 */
#include "core/zip_archive.h"

#include <QFile>
#include <QLibrary>
#include <QSaveFile>
#include <algorithm>
#include <limits>
#include <zip.h>

namespace {
// libzip brings the system's crypto library with it, whose loading would
// cost every start a few milliseconds: it is loaded with the first archive
// opened, and its functions are called through this table.
#define LORVENDA_LIBZIP_FUNCTIONS(F) \
  F(zip_discard) F(zip_error_fini) F(zip_error_init) F(zip_error_init_with_code) F(zip_error_strerror) F(zip_fclose) F(zip_file_get_error) F(zip_fopen_index) F(zip_fread) F(zip_get_error) F(zip_get_num_entries) F(zip_open) F(zip_open_from_source) F(zip_source_buffer_create) F(zip_source_free) F(zip_stat_index) F(zip_stat_init)

// One pointer per listed function, typed from its declaration in zip.h, so calls through the table
// are checked like direct calls.
struct LibZip {
#define LORVENDA_LIBZIP_POINTER(name) decltype(&::name) name = nullptr;
  LORVENDA_LIBZIP_FUNCTIONS(LORVENDA_LIBZIP_POINTER)
#undef LORVENDA_LIBZIP_POINTER
  QString error;  // why it could not be loaded; empty when it was
};

const LibZip &libzip() {
  // Built once, on the first call; later calls reuse the result, loaded or failed. The local
  // QLibrary going out of scope does not unload the library, so the resolved pointers stay valid.
  static const LibZip lib = [] {
    LibZip l;
    QLibrary library(QStringLiteral(LORVENDA_LIBZIP_SONAME));
    if (!library.load()) {
      l.error = library.errorString();
      return l;
    }
    bool all = true;
#define LORVENDA_LIBZIP_RESOLVE(name) \
  all = all && (l.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name))) != nullptr;
    LORVENDA_LIBZIP_FUNCTIONS(LORVENDA_LIBZIP_RESOLVE)
#undef LORVENDA_LIBZIP_RESOLVE
    if (!all) l.error = QStringLiteral("%1 lacks a function it should have").arg(library.fileName());
    return l;
  }();
  return lib;
}
}  // namespace

struct ZipArchive::Handle {
  zip_t *zip = nullptr;
  QByteArray data;  // the buffer a buffer-backed archive reads from
  // The destructor body runs before the members are destroyed, so the archive is discarded while
  // data, which a buffer-backed archive reads from, still exists; zip_discard closes it without
  // writing.
  ~Handle() {
    if (zip) libzip().zip_discard(zip);
  }
};

namespace {
QString libzipError(int code) {
  zip_error_t e;
  libzip().zip_error_init_with_code(&e, code);
  const QString text = QString::fromUtf8(libzip().zip_error_strerror(&e));
  libzip().zip_error_fini(&e);
  return text;
}

void setError(QString *error, const QString &text) {
  if (error) *error = text;
}

// False with *error when libzip cannot be loaded: no archive can be read.
bool libzipLoaded(QString *error) {
  if (libzip().error.isEmpty()) return true;
  setError(error, QStringLiteral("zip archives cannot be read: %1").arg(libzip().error));
  return false;
}

// Size of the buffer each zip_fread call in readWith fills.
constexpr qint64 kBlock = 64 * 1024;
}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, const ZipLimits &limits)
    : handle_(std::move(handle)), limits_(limits) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open(const QString &path, const ZipLimits &limits, QString *error) {
  if (!libzipLoaded(error)) return nullptr;
  int code = 0;
  zip_t *z = libzip().zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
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
  if (!libzipLoaded(error)) return nullptr;
  auto handle = std::make_unique<Handle>();
  // The bytes are held by the handle before the source is made over them, so the buffer lives as
  // long as the archive that reads it.
  handle->data = data;
  zip_error_t e;
  libzip().zip_error_init(&e);
  zip_source_t *source = libzip().zip_source_buffer_create(handle->data.constData(),
                                                  static_cast<zip_uint64_t>(handle->data.size()), 0, &e);
  if (!source) {
    setError(error, QStringLiteral("not a readable zip archive: %1").arg(QString::fromUtf8(libzip().zip_error_strerror(&e))));
    libzip().zip_error_fini(&e);
    return nullptr;
  }
  zip_t *z = libzip().zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
  if (!z) {
    // The source is freed here only because opening failed; on success the archive owns it.
    libzip().zip_source_free(source);
    setError(error, QStringLiteral("not a readable zip archive: %1").arg(QString::fromUtf8(libzip().zip_error_strerror(&e))));
    libzip().zip_error_fini(&e);
    return nullptr;
  }
  libzip().zip_error_fini(&e);
  handle->zip = z;
  std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(handle), limits));
  if (!archive->load(error)) return nullptr;
  return archive;
}

bool ZipArchive::load(QString *error) {
  const zip_int64_t n = libzip().zip_get_num_entries(handle_->zip, 0);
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
    libzip().zip_stat_init(&st);
    if (libzip().zip_stat_index(handle_->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
      setError(error, QStringLiteral("damaged zip archive: entry %1 cannot be read").arg(i));
      return false;
    }
    // A declared size beyond qint64 is clamped to its maximum instead of wrapping negative, so it
    // still fails the maxEntrySize check.
    const qint64 size = st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max())
                            ? std::numeric_limits<qint64>::max()
                            : static_cast<qint64>(st.size);
    const qint64 comp = static_cast<qint64>(std::min<zip_uint64_t>(st.comp_size, std::numeric_limits<qint64>::max()));
    if (size > limits_.maxEntrySize) {
      setError(error, QStringLiteral("entry %1 declares %2 bytes, more than %3").arg(i).arg(size).arg(limits_.maxEntrySize));
      return false;
    }
    // Example: with maxRatio 100 and 1000 compressed bytes, a declared size above 100000 is
    // refused, but only when it also exceeds ratioFloor, so small entries pass however well they
    // compress.
    if (size > limits_.ratioFloor && static_cast<double>(size) > limits_.maxRatio * static_cast<double>(comp)) {
      setError(error, QStringLiteral("entry %1 is compressed more than %2 to 1").arg(i).arg(limits_.maxRatio));
      return false;
    }
    total += size;
    // The sum is checked after every entry, so loading stops at the first entry that pushes it
    // past maxTotalSize.
    if (total > limits_.maxTotalSize) {
      setError(error, QStringLiteral("the entries declare more than %1 bytes").arg(limits_.maxTotalSize));
      return false;
    }
    names_.append(QString::fromUtf8(st.name));
    sizes_.append(size);
    compressed_.append(comp);
    // Encrypted entries stay listed but readWith refuses them.
    encrypted_.append((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
  }
  return true;
}

// The first entry in archive order whose name ends with the text, compared case-sensitively; -1
// when none does.
int ZipArchive::findEnding(const QString &ending) const {
  for (int i = 0; i < count(); ++i)
    if (names_.at(i).endsWith(ending, Qt::CaseSensitive)) return i;
  return -1;
}

qint64 ZipArchive::declaredSize(int index) const {
  return index >= 0 && index < count() ? sizes_.at(index) : -1;
}

bool ZipArchive::readTo(int index, QIODevice &out, QString *error) {
  return readWith(index, error, [&](const char *data, qint64 n) {
    if (out.write(data, n) == n) return true;
    failure_ = Failure::Output;
    setError(error, QStringLiteral("cannot write entry %1: %2").arg(index).arg(out.errorString()));
    return false;
  });
}

bool ZipArchive::readWith(int index, QString *error, const std::function<bool(const char *, qint64)> &sink) {
  // Every early return thus reports an archive fault; a failing sink sets Output itself, and only
  // a complete read resets it to None.
  failure_ = Failure::Archive;
  if (index < 0 || index >= count()) {
    setError(error, QStringLiteral("no entry %1").arg(index));
    return false;
  }
  if (encrypted_.at(index)) {
    setError(error, QStringLiteral("entry %1 is encrypted").arg(index));
    return false;
  }
  zip_file_t *file = libzip().zip_fopen_index(handle_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    setError(error, QStringLiteral("entry %1 cannot be opened: %2")
                        .arg(index)
                        .arg(QString::fromUtf8(libzip().zip_error_strerror(libzip().zip_get_error(handle_->zip)))));
    return false;
  }
  const qint64 declared = sizes_.at(index);
  const qint64 comp = compressed_.at(index);
  QByteArray buffer(kBlock, Qt::Uninitialized);
  qint64 got = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = libzip().zip_fread(file, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
    if (n < 0) {
      setError(error, QStringLiteral("entry %1 is damaged: %2")
                          .arg(index)
                          .arg(QString::fromUtf8(libzip().zip_error_strerror(libzip().zip_file_get_error(file)))));
      ok = false;
      break;
    }
    if (n == 0) break;
    got += n;
    // readSoFar_ counts bytes over all reads from this archive, so reading one entry twice counts
    // it twice toward maxTotalSize.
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
    // The checks above run first, so no block past a limit ever reaches the sink.
    if (!sink(buffer.constData(), n)) {
      ok = false;
      break;
    }
  }
  libzip().zip_fclose(file);
  // An entry that ends without error but with fewer bytes than declared still fails.
  if (ok && got != declared) {
    setError(error, QStringLiteral("entry %1 is cut short").arg(index));
    ok = false;
  }
  if (ok) failure_ = Failure::None;
  return ok;
}

std::optional<QByteArray> ZipArchive::read(int index, QString *error) {
  // Room for what the entry declares (the caps bound it), filled in place.
  QByteArray out;
  // declaredSize gives -1 for a bad index, clamped here to 0; readWith then reports the index.
  out.reserve(std::clamp<qint64>(declaredSize(index), 0, limits_.maxEntrySize));
  const bool ok = readWith(index, error, [&](const char *data, qint64 n) {
    out.append(data, n);
    return true;
  });
  if (!ok) return std::nullopt;
  return out;
}

bool ZipArchive::extractTo(int index, const QString &path, QString *error) {
  // QSaveFile writes to a temporary file and commit() puts it in place, so path holds either the
  // whole entry or its previous content.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    failure_ = Failure::Output;
    setError(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return false;
  }
  if (!readTo(index, file, error)) {
    // The partial output is dropped; the error and failure_ set by readTo stay as they are.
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
