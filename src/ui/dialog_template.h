#pragma once
// A window described as data: a caption, a client size and a table of controls,
// every size and position in dialog units (see dialog_units.h). Texts are CP932.

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
    Static,       // text; word-wrapped unless centred or right-aligned
    Picture,      // an image static (the caller sets the picture)
    EtchedLine,   // a horizontal etched separator
    Edit,         // single-line edit
    PushButton,   // with style::PushLike it is a checkable push button
    CheckBox,     // automatic check box
    RadioButton,  // automatic radio button, exclusive within its group
    GroupBox,     // frame with a title; it does not own the controls drawn inside it
    ComboBox,     // drop-down list (no edit field)
    ListBox,
    HScrollBar,
    VScrollBar,
    ListView,  // report view with columns, single full-row selection
    TreeView,
};

using StyleFlags = std::uint32_t;

namespace style {
enum : StyleFlags {
    None = 0,
    TabStop = 1u << 0,          // reached with the Tab key
    Group = 1u << 1,            // starts a new group (radio buttons, Tab groups)
    Disabled = 1u << 2,         // created disabled
    Hidden = 1u << 3,           // created hidden
    Border = 1u << 4,           // edits and statics: drawn with a frame
    ReadOnly = 1u << 5,         // edits
    AlignCenter = 1u << 6,      // statics and edits
    AlignRight = 1u << 7,       // statics and edits
    CenterVertical = 1u << 8,   // statics: text centred vertically
    DefaultButton = 1u << 9,    // push button pressed by Enter
    PushLike = 1u << 10,        // check boxes and radio buttons drawn as push buttons
    OwnerDraw = 1u << 11,       // push button painted by its program (see SubclassedControl)
    SortAscending = 1u << 12,   // list views and list boxes keep rows sorted by their text
    PathEllipsis = 1u << 13,    // read-only edits showing a path: cut in the middle (PathEdit)
    OftenRewritten = 1u << 14,  // edits the program rewrites several times a second (CellEdit)
};
}  // namespace style

// Window styles of the dialog itself.
namespace dialog_style {
enum : StyleFlags {
    None = 0,
    Visible = 1u << 0,      // shown as soon as it is created
    MinimizeBox = 1u << 1,  // has a minimise button
    Resizable = 1u << 2,    // the user may resize it; else its size is fixed
};
}  // namespace dialog_style

inline constexpr int kStaticId = -1;  // id of controls never reached by id

// Command ids and results of dialogs and message boxes.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

struct ControlTemplate {
    int id = kStaticId;
    ControlKind kind = ControlKind::Static;
    std::string text;  // CP932
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    StyleFlags style = style::None;
};

struct DialogTemplate {
    std::string caption;  // CP932
    int cx = 0;           // client size in dialog units
    int cy = 0;
    StyleFlags style = dialog_style::None;
    std::vector<ControlTemplate> controls;
};

}  // namespace ui
