#include "ui/byte_limit_validator.h"

#include <QLineEdit>
#include <algorithm>

#include "ui/text.h"

namespace ui {
namespace {

// An edit of a text: `inserted` took the place of whatever lay between `before`
// and `after` in the text as it was.
struct Edit {
    QString before;
    QString inserted;
    QString after;
};

// Tells what turned `old` into `now`, given that the inserted characters end at
// `cursor`: what both share at the front and at the back was left as it was.
Edit SplitEdit(const QString& old, const QString& now, qsizetype cursor) {
    const qsizetype shared = std::min(old.size(), now.size());
    qsizetype front = 0;
    while (front < std::min(shared, cursor) && now.at(front) == old.at(front)) {
        ++front;
    }
    qsizetype back = 0;
    while (back < std::min(shared - front, now.size() - cursor) &&
           now.at(now.size() - 1 - back) == old.at(old.size() - 1 - back)) {
        ++back;
    }
    return Edit{now.left(front), now.mid(front, now.size() - front - back), now.right(back)};
}

// Drops the last character (both halves of a surrogate pair).
void DropLastCharacter(QString& text) {
    const bool pair = text.size() >= 2 && text.back().isLowSurrogate() &&
                      text.at(text.size() - 2).isHighSurrogate();
    text.chop(pair ? 2 : 1);
}

}  // namespace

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
    // Whatever the edit removed stays removed; of what it inserted, only as much
    // as still fits, so a text that was already too long takes nothing new.
    Edit edit = SplitEdit(accepted_, input, position);
    while (!edit.inserted.isEmpty() && !fits(edit.before + edit.inserted + edit.after)) {
        DropLastCharacter(edit.inserted);
    }
    const QString result = edit.before + edit.inserted + edit.after;
    if (result == accepted_) {
        return Invalid;  // nothing changes
    }
    input = result;
    position = static_cast<int>(edit.before.size() + edit.inserted.size());
    return Acceptable;
}

void SetTextPastLimit(QLineEdit* edit, const QString& text) {
    auto* limit = qobject_cast<ByteLimitValidator*>(const_cast<QValidator*>(edit->validator()));
    if (limit != nullptr) {
        limit->Suspend(true);
    }
    edit->setText(text);
    if (limit != nullptr) {
        limit->Suspend(false);
    }
}

}  // namespace ui
