#pragma once
// What the data display and the image dialogs share: memory lists filled from
// the shared-memory table, the img folder's file list, placing a dialog beside
// the main window, refusal messages, and the file dump of a listed data file.

#include <QPoint>
#include <string>

#include "service/shared_memory_table.h"

class QWidget;

namespace ui {
class ComboBox;
class Dialog;
class ListView;
}  // namespace ui

namespace console {

// A drop-down list of the dialog layer as the table's numbered memory list.
class ComboListTarget final : public service::NumberedListTarget {
  public:
    explicit ComboListTarget(ui::ComboBox* combo) : combo_(combo) {}
    void Clear() override;
    void Add(const std::string& label) override;
    void Select(int index) override;

  private:
    ui::ComboBox* combo_;
};

// The text of the drop-down list's selected entry ("" none).
std::string SelectedText(const ui::ComboBox* combo);
// Selects the first entry whose text is `text`; without one the selection stays.
void SelectEntry(ui::ComboBox* combo, const std::string& text);

// The columns 名称, ｻｲｽﾞ, 日時 and one row per data file ("*.bin") of `folder`.
void FillImageFileList(ui::ListView* list, const std::string& folder);
// The name of the list's selected entry ("" none).
std::string SelectedName(const ui::ListView* list);

// Moves `window`, keeping its size, so its frame's top-left corner stands `offset` pixels from
// the main window's (nothing without a main window).
void PlaceBesideMainWindow(QWidget& window, QPoint offset);

// A refusal or notice in an OK box with the exclamation icon.
void ShowRefusal(const std::string& text, QWidget* owner);

// "バイナリダンプ表示" of the image dialogs: the file dump of listed data file `listedName` of
// `folder`, set up in the file dump dialog and opened once written.
void RunFileDump(const std::string& folder, const std::string& listedName);

}  // namespace console
