#pragma once
// Chooses the desktop, tablet or mobile form of a view by the width its parent
// gives it, and builds the chosen form again only when that width crosses a
// threshold, so state kept in the form survives ordinary resizes.
#include <QWidget>
#include <functional>

class Responsive final : public QWidget {
  Q_OBJECT
public:
  enum class Form { None, Mobile, Tablet, Desktop };
  Q_ENUM(Form)
  using Builder = std::function<QWidget *()>;
  // Builds the form inside the given parent (the switch itself). Under a
  // style sheet, moving a built tree into place polishes all of it again;
  // a form built in place is polished once.
  using ParentedBuilder = std::function<QWidget *(QWidget *parent)>;

  static constexpr int tabletFrom = 650;
  static constexpr int desktopFrom = 1100;

  Responsive(Builder mobile, Builder tablet, Builder desktop, QWidget *parent = nullptr);
  Responsive(ParentedBuilder mobile, ParentedBuilder tablet, ParentedBuilder desktop, QWidget *parent = nullptr);

  [[nodiscard]] static Form formForWidth(int width);
  // The form on screen (None before the first layout).
  [[nodiscard]] Form form() const { return form_; }
  [[nodiscard]] QWidget *currentWidget() const { return current_; }
  // Builds the current form again, for views whose content changed.
  void rebuild();

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int width) const override;

Q_SIGNALS:
  void formChanged(Responsive::Form form);

protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  [[nodiscard]] bool hasGivenWidth() const;
  void choose(int width);
  void build(Form form);

  ParentedBuilder mobile_;
  ParentedBuilder tablet_;
  ParentedBuilder desktop_;
  Form form_ = Form::None;
  QWidget *current_ = nullptr;
};
