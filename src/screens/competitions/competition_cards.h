#pragma once
// The cards of the competitions list: the desktop card (picture beside the
// texts, the show-more button in a bottom corner) and the mobile card
// (picture above the texts). A tap anywhere on a card opens the
// competition's page.
#include <QJsonObject>
#include <QString>
#include <QWidget>

namespace community {
class OutlineBox;
}
class PictureBox;

class CompetitionCard final : public QWidget {
  Q_OBJECT
public:
  // `isRTL` places the show-more button.
  CompetitionCard(const QJsonObject &item, bool isRTL, QWidget *parent = nullptr);

  [[nodiscard]] QString webId() const { return webId_; }
  [[nodiscard]] PictureBox *picture() const { return picture_; }
  [[nodiscard]] QWidget *readMoreLink() const { return readMore_; }
  [[nodiscard]] community::OutlineBox *showMoreButton() const { return showMore_; }
  [[nodiscard]] QWidget *textPart() const { return textPart_; }

  static constexpr int height = 290;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void placeButton();

  QString webId_;
  bool isRTL_;
  PictureBox *picture_ = nullptr;
  QWidget *textPart_ = nullptr;
  QWidget *readMore_ = nullptr;
  community::OutlineBox *showMore_ = nullptr;
};

class CompetitionCardMobile final : public QWidget {
  Q_OBJECT
public:
  explicit CompetitionCardMobile(const QJsonObject &item, QWidget *parent = nullptr);

  [[nodiscard]] QString webId() const { return webId_; }
  [[nodiscard]] PictureBox *picture() const { return picture_; }
  [[nodiscard]] community::OutlineBox *showMoreButton() const { return showMore_; }

  static constexpr int height = 360;

private:
  QString webId_;
  PictureBox *picture_ = nullptr;
  community::OutlineBox *showMore_ = nullptr;
};
