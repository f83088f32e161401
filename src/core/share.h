#pragma once
// Sharing a picture with a text. The desktop has no system share facility,
// so a panel in the window's overlay offers what a reader does with a card:
// see it, save it as a PNG file, copy the picture or the text.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>

namespace share {
struct Item {
  QString filePath;  // the file shared ("image.png")
  QImage image;      // its picture
  QImage preview;    // the picture scaled for the panel (360 logical pixels), made off the interface thread
  QByteArray png;    // its bytes, written again by "save image"
  QString text;      // the text that goes with it
  QString title;     // names the saved file
};

// Asks where to save; `done` gets the chosen path, or an empty text when
// the reader cancels. It must not run a nested event loop.
using SaveChooser =
    std::function<void(QWidget *parent, const QString &suggestedPath, std::function<void(const QString &)> done)>;
// Puts a chooser in place of the system's save dialog (tests); empty
// restores the dialog.
void setSaveChooser(SaveChooser chooser);

// A file name for a title: ".png" added, path separators, line separators
// and control characters replaced, kept short enough for any file system.
[[nodiscard]] QString suggestedFileName(const QString &title);

// Shows the share panel over the window of `context`; ends when the panel
// closes (at once when there is no window).
QCoro::Task<void> shareFile(QWidget *context, Item item);
}  // namespace share

// The panel: the picture, the text, and "save image", "copy image",
// "copy text", "close".
class SharePanel final : public QWidget {
  Q_OBJECT
public:
  explicit SharePanel(share::Item item, QWidget *parent = nullptr);
  [[nodiscard]] const share::Item &item() const { return item_; }

  void saveImage();
  void copyImage();
  void copyText();
  void closePanel();

Q_SIGNALS:
  // After "save image" wrote the file (or failed: an empty path).
  void saved(const QString &path);

private:
  share::Item item_;
};
