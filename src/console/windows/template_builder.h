#pragma once
// Writes the table of controls of a window's template, one call per control,
// with the sizes and styles the console's windows share (dialog units).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog_template.h"

namespace console {

// Single-line edits, value statics and the captions beside them.
inline constexpr int kTemplateLineHeight = 12;
inline constexpr int kTemplateButtonHeight = 14;
// Drop-down lists: the template height includes the open list.
inline constexpr int kTemplateDropDownHeight = 120;

class TemplateBuilder {
  public:
    void Add(int id, ui::ControlKind kind, std::string text, int x, int y, int cx, int cy,
             ui::StyleFlags flags = ui::style::None) {
        controls_.push_back(ui::ControlTemplate{id, kind, std::move(text), x, y, cx, cy, flags});
    }
    void Group(int id, std::string title, int x, int y, int cx, int cy) {
        Add(id, ui::ControlKind::GroupBox, std::move(title), x, y, cx, cy);
    }
    // A one-line caption, centred on the line of the field beside it.
    void Caption(int id, std::string text, int x, int y, int cx, int cy = kTemplateLineHeight,
                 ui::StyleFlags extra = ui::style::None) {
        Add(id, ui::ControlKind::Static, std::move(text), x, y, cx, cy,
            ui::style::CenterVertical | extra);
    }
    // Text that wraps at the control's edge (it may hold line breaks).
    void Notice(int id, std::string text, int x, int y, int cx, int cy) {
        Add(id, ui::ControlKind::Static, std::move(text), x, y, cx, cy);
    }
    // A framed static that shows a value the window formats.
    void Value(int id, int x, int y, int cx, ui::StyleFlags extra = ui::style::None,
               std::string text = {}) {
        Caption(id, std::move(text), x, y, cx, kTemplateLineHeight, ui::style::Border | extra);
    }
    void Field(int id, int x, int y, int cx, ui::StyleFlags extra = ui::style::None) {
        Add(id, ui::ControlKind::Edit, {}, x, y, cx, kTemplateLineHeight,
            ui::style::Border | ui::style::TabStop | extra);
    }
    void ReadOnlyField(int id, int x, int y, int cx, ui::StyleFlags extra = ui::style::None) {
        Field(id, x, y, cx, ui::style::ReadOnly | extra);
    }
    void Button(int id, std::string text, int x, int y, int cx, int cy = kTemplateButtonHeight,
                ui::StyleFlags extra = ui::style::None) {
        Add(id, ui::ControlKind::PushButton, std::move(text), x, y, cx, cy,
            ui::style::TabStop | extra);
    }
    void DefaultButton(int id, std::string text, int x, int y, int cx,
                       int cy = kTemplateButtonHeight) {
        Button(id, std::move(text), x, y, cx, cy, ui::style::DefaultButton);
    }
    // The first radio button of a group starts it and makes the group a tab stop; the dialog
    // keeps the tab stop on the group's checked button.
    void Radio(int id, std::string text, int x, int y, int cx, bool first,
               int cy = kTemplateLineHeight, ui::StyleFlags extra = ui::style::None) {
        const ui::StyleFlags flags = first ? ui::style::Group | ui::style::TabStop | extra : extra;
        Add(id, ui::ControlKind::RadioButton, std::move(text), x, y, cx, cy, flags);
    }
    void Check(int id, std::string text, int x, int y, int cx) {
        Add(id, ui::ControlKind::CheckBox, std::move(text), x, y, cx, kTemplateLineHeight,
            ui::style::TabStop);
    }
    void DropDown(int id, int x, int y, int cx) {
        Add(id, ui::ControlKind::ComboBox, {}, x, y, cx, kTemplateDropDownHeight,
            ui::style::TabStop);
    }
    void List(int id, ui::ControlKind kind, int x, int y, int cx, int cy,
              ui::StyleFlags extra = ui::style::None) {
        Add(id, kind, {}, x, y, cx, cy, ui::style::TabStop | extra);
    }

    // Controls added so far; controls added after a count taken here can be made to start hidden.
    std::size_t Count() const { return controls_.size(); }
    void HideSince(std::size_t first) {
        for (std::size_t i = first; i < controls_.size(); ++i) {
            controls_[i].style |= ui::style::Hidden;
        }
    }

    ui::DialogTemplate Build(std::string caption, int cx, int cy,
                             ui::StyleFlags style = ui::dialog_style::None) {
        ui::DialogTemplate dialog;
        dialog.caption = std::move(caption);
        dialog.cx = cx;
        dialog.cy = cy;
        dialog.style = style;
        dialog.controls = std::move(controls_);
        controls_.clear();
        return dialog;
    }

  private:
    std::vector<ui::ControlTemplate> controls_;
};

}  // namespace console
