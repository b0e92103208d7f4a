#include "ui/byte_limit_validator.h"

#include <QLineEdit>

#include "ui/text.h"

namespace ui {

ByteLimitValidator::ByteLimitValidator(QLineEdit* edit, int limitBytes)
    : QValidator(edit), limit_(limitBytes), accepted_(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = text; });
}

QValidator::State ByteLimitValidator::validate(QString& input, int& position) const {
    const auto fits = [this](const QString& text) {
        return Cp932Length(text) <= static_cast<std::size_t>(limit_);
    };
    if (suspended_ || fits(input)) {
        return Acceptable;
    }
    // The characters just inserted end at the cursor; drop them from the end
    // until the rest fits. A text that was already too long takes nothing new.
    qsizetype inserted = input.size() - accepted_.size();
    while (inserted > 0 && position > 0) {
        qsizetype width = 1;
        if (position >= 2 && input.at(position - 1).isLowSurrogate() &&
            input.at(position - 2).isHighSurrogate()) {
            width = 2;
        }
        input.remove(position - width, width);
        position -= static_cast<int>(width);
        inserted -= width;
        if (fits(input)) {
            return Acceptable;
        }
    }
    return Invalid;
}

}  // namespace ui
