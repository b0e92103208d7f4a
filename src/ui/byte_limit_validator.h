#pragma once
// An edit limit counted in CP932 bytes: a limit of 16 holds 16 single-byte or
// 8 double-byte characters. Typed or pasted text is cut to what still fits,
// never inside a character; deleting is always possible, also from a text
// beyond the limit. Text the program sets through SetControlText is not limited.

#include <QString>
#include <QValidator>

class QLineEdit;

namespace ui {

class ByteLimitValidator final : public QValidator {
    Q_OBJECT
  public:
    ByteLimitValidator(QLineEdit* edit, int limitBytes);

    int Limit() const { return limit_; }
    // While suspended, every text passes (Qt validates texts set by the program too).
    void Suspend(bool suspended) { suspended_ = suspended; }
    State validate(QString& input, int& position) const override;

  private:
    int limit_;
    bool suspended_ = false;
    QString accepted_;  // the edit's text before the change being validated
};

// Sets a text the program chose on `edit`: a byte limit binds the user only.
void SetTextPastLimit(QLineEdit* edit, const QString& text);

}  // namespace ui
