/*
 * Runs the memory dump settings dialog: the constructor keeps the memory texts and a copy of the
 * settings, OnInitDialog shows them, a click on either mode radio sets RecordMode and reformats
 * the fields, and OK closes only when the engine accepts the typed texts.
 */
#include "console/windows/dialogs/BinaryDumpDlg.h"

#include <utility>

#include "console/windows/dialogs/BinaryDumpDlgTemplate.h"
#include "console/windows/dialogs/DialogSupport.h"

namespace {
namespace id = console::memory_dump_id;
}  // namespace

CDIALOG_BINARYDUMPDlg::CDIALOG_BINARYDUMPDlg(std::string memoryName, std::string address,
                                             std::string size,
                                             const console::MemoryDumpSettings& settings)
    : ui::Dialog(console::BinaryDumpDlgTemplate()),
      memoryName_(std::move(memoryName)),
      address_(std::move(address)),
      size_(std::move(size)),
      settings_(settings) {}

bool CDIALOG_BINARYDUMPDlg::OnInitDialog() {
    SetItemText(id::kMemoryName, memoryName_);
    SetItemText(id::kAddress, address_);
    SetItemText(id::kSize, size_);
    CheckItem(settings_.RecordMode ? id::kRecordSizeMode : id::kDumpSizeMode);
    ShowFields();
    return true;
}

void CDIALOG_BINARYDUMPDlg::ShowFields() {
    const console::MemoryDumpFields fields = console::FormatMemoryDumpFields(settings_);
    SetItemText(id::kStartOffset, fields.StartOffset);
    SetItemText(id::kRecordSize, fields.RecordSize);
    SetItemText(id::kDumpSize, fields.DumpSize);
    // The record size counts only in record mode, so it can be typed only there.
    EnableItem(id::kRecordSize, settings_.RecordMode);
}

void CDIALOG_BINARYDUMPDlg::OnCommand(int controlId, ui::Notification code) {
    if ((controlId == id::kDumpSizeMode || controlId == id::kRecordSizeMode) &&
        code == ui::Notification::Clicked) {
        // Record mode whenever the record size radio is checked; the dump size radio itself is not
        // read.
        settings_.RecordMode = IsItemChecked(id::kRecordSizeMode);
        ShowFields();
        return;
    }
    ui::Dialog::OnCommand(controlId, code);
}

void CDIALOG_BINARYDUMPDlg::OnOK() {
    // The order must match the members of MemoryDumpFields: start, record size, dump size.
    const console::MemoryDumpFields fields{ItemText(id::kStartOffset), ItemText(id::kRecordSize),
                                           ItemText(id::kDumpSize)};
    // A non-empty refusal is shown and the dialog stays open.
    const std::string refusal = console::CheckMemoryDump(fields, settings_);
    if (!refusal.empty()) {
        console::ShowRefusal(refusal, this);
        return;
    }
    EndDialog(ui::kIdOk);
}
