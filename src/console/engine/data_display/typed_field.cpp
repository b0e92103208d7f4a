/*
 * Tracks whether a field's shown text was typed by the user, so refreshes leave it alone until a
 * command uses it.
 */
#include "console/engine/data_display/typed_field.h"

namespace console {

void TypedField::Take(const std::string& shown) {
    // The field's own text coming back is not typing.
    if (shown == text_) return;
    text_ = shown;
    typed_ = true;
}

void TypedField::Refresh(const std::string& text) {
    if (typed_ || focused_) return;
    text_ = text;
}

void TypedField::Show(const std::string& text) {
    text_ = text;
    typed_ = false;
}

const std::string& TypedField::Use() {
    typed_ = false;
    return text_;
}

}  // namespace console
