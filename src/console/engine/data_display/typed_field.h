#pragma once
// A field of the data display that the user types into and the refresh also fills: "相対ｱﾄﾞﾚｽ"
// (the offset the paging commands read) and "値" (the value "指定データ設定" writes).
//
// One rule for every such field: text the user typed that no command has used yet stays, shown,
// until a command uses it or the user moves the selection or the page another way (a double
// click that picks a byte; a single click or a key in the grid moves neither). The refresh
// never puts its own text over such text, nor over the field while the focus is in it, so a
// press that comes a tick after the focus left the field (Tab to the button, the mouse button
// held on it) still finds what was typed. A command uses the text the field shows at the press.

#include <string>

namespace console {

class TypedField {
  public:
    // The text the field's control shows now. One other than the text the field last showed is
    // the user's: typed, and kept until used or dropped.
    void Take(const std::string& shown);
    void Focus(bool gained) { focused_ = gained; }

    // The refresh's text: shown unless the field holds typed text or the focus.
    void Refresh(const std::string& text);
    // A text of the program's that replaces whatever the field shows (an opener's page, a paging
    // command's new byte): typed text no longer counts.
    void Show(const std::string& text);
    // A command takes the text the field shows at the press. It stays shown, but the refresh
    // may replace it from now on (unless the focus is in the field).
    const std::string& Use();
    // The user moved the selection or the page another way: typed text no longer counts.
    void Drop() { typed_ = false; }

    const std::string& Text() const { return text_; }
    bool Typed() const { return typed_; }
    bool Focused() const { return focused_; }

  private:
    std::string text_;
    bool typed_ = false;
    bool focused_ = false;
};

}  // namespace console
