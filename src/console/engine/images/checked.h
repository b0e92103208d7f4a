#pragma once
// The outcome of a dialog's check: the accepted value, or the message to show
// while the dialog stays open. An empty message without a value means that
// nothing happens (and nothing is shown).

#include <optional>
#include <string>

namespace console {

template <class T>
struct Checked {
    std::string Message;
    std::optional<T> Value;
};

}  // namespace console
