#pragma once
// "バイナリダンプ指定表示": the settings of a file dump. The caller hands over the
// request (caption, file name, paths, the file's size); "ダンプ実行" checks the
// fields, writes the dump and closes the dialog with OK. A diagram beside the
// fields shows what the chosen mode dumps.

#include "console/engine/data_display/dump_settings.h"
#include "ui/dialog.h"

class CDIALOG_BDUMPDlg : public ui::Dialog {
  public:
    explicit CDIALOG_BDUMPDlg(console::FileDumpRequest request);

    // The settings as the fields last gave them.
    const console::FileDumpSettings& Settings() const { return settings_; }

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnOK() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    console::FileDumpFields FieldsFromControls() const;
    void ShowFields();
    // A mode or radix radio was clicked: what is typed is read back and shown in the new form.
    void OnRadio();

    console::FileDumpRequest request_;
    console::FileDumpSettings settings_;
};
