#pragma once
// A read-only edit that shows a path: cut in the middle when it is wider than the field, so
// that the file name at its end stays in sight, with the whole path in its tooltip. While the
// field has the focus it holds the whole path, to be scrolled through and copied.

#include <QLineEdit>
#include <QString>

namespace ui {

// The width in pixels that a line edit has for its text.
int LineEditTextRoom(const QLineEdit& edit);

class PathEdit final : public QLineEdit {
    Q_OBJECT
  public:
    explicit PathEdit(QWidget* parent = nullptr);

    void SetPath(const QString& path);
    const QString& Path() const { return path_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ShowPath();

    QString path_;
};

}  // namespace ui
