/*
 * Runs the file dump settings dialog: it shows a request's settings as texts, reads the typed
 * texts back whenever a mode or radix radio is clicked, and on OK has the engine check the texts
 * and write the dump. settings_ is the state every step shares: OnRadio parses the fields into it
 * before changing mode or radix, ShowFields formats it back into the fields and enables, and
 * paintEvent draws the diagram of its DumpMode. The dialog closes with OK only once the engine
 * reports a written dump.
 */
#include "console/windows/dialogs/BDumpDlg.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "console/windows/dialogs/BDumpDlgTemplate.h"
#include "console/windows/dialogs/DialogSupport.h"
#include "ui/text.h"
#include "ui/wait.h"

namespace {

namespace id = console::file_dump_id;

// Indexed by DumpMode, so the order is the modes' order: OnInitDialog checks kModeRadios[DumpMode]
// and OnRadio maps the checked radio back to its index.
constexpr int kModeRadios[] = {id::kModeFile, id::kModeRecord, id::kModeInRecord};

// One dimension of the diagram: a line from x1 to x2 with end marks and its name above it.
void DrawDimension(QPainter& painter, int x1, int x2, int y, const char* name) {
    // The end marks reach a third of a text line above and below the line, e.g. 4 pixels each way
    // for a 12-pixel font.
    const int mark = painter.fontMetrics().height() / 3;
    painter.drawLine(x1, y, x2, y);
    painter.drawLine(x1, y - mark, x1, y + mark);
    painter.drawLine(x2, y - mark, x2, y + mark);
    // The name sits in a box one text line high that ends mark pixels above the line; a width of
    // at least 1 keeps the box valid when x1 == x2, and TextDontClip lets a name wider than its
    // dimension spill beyond it.
    const QRect textBox(x1, y - painter.fontMetrics().height() - mark, std::max(x2 - x1, 1),
                        painter.fontMetrics().height());
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip,
                     ui::ToQt(name));
}

// The file as a bar, and beneath it the part the mode dumps: one range, the range cut into
// records, or a part of each record.
void DrawDiagram(QPainter& painter, const QRect& area, int mode) {
    // Every measure follows the font height, so the diagram scales with the dialog's font; the bar
    // keeps one line of margin on each side.
    const int line = painter.fontMetrics().height();
    const int left = area.left() + line;
    const int right = area.right() - line;
    const int width = right - left;
    const int barHeight = line * 2;

    int y = area.top() + line * 2;
    DrawDimension(painter, left, right, y, "ファイルサイズ");
    y += line / 2;
    painter.fillRect(QRect(left, y, width, barHeight), QColor(0xE0, 0xE0, 0xE0));
    painter.drawRect(QRect(left, y, width, barHeight));

    // The dump range runs from a fifth of the bar's width to a tenth before its end, e.g. for a
    // width of 500 from left+100 to right-50, 350 pixels.
    const int start = left + width / 5;
    const int end = right - width / 10;
    y += barHeight + line * 3;
    // Drawn a line and a half above the dump size dimension so the two names stand on separate
    // rows.
    DrawDimension(painter, left, start, y - line * 3 / 2, "ファイルダンプ開始位置");
    DrawDimension(painter, start, end, y, "ファイルダンプサイズ");
    y += line / 2;
    const QRect range(start, y, end - start, barHeight);
    painter.fillRect(range, QColor(0xB0, 0xD0, 0xFF));
    painter.drawRect(range);
    if (mode == console::kDumpWithinFile) return;

    constexpr int kRecords = 4;
    // Integer division: for a range of 350 pixels each record is 87 wide, and the last one takes
    // the 2 pixels left over, since only the range's outline ends it.
    const int recordWidth = range.width() / kRecords;
    for (int r = 1; r < kRecords; ++r) {
        painter.drawLine(start + r * recordWidth, y, start + r * recordWidth, y + barHeight);
    }
    DrawDimension(painter, start, start + recordWidth, y + barHeight + line * 2, "レコードサイズ");
    if (mode != console::kDumpWithinRecords) return;

    // The dumped part of each record runs from a quarter to three quarters of it, e.g. from 21 to
    // 64 for a record of 87.
    const int partStart = recordWidth / 4;
    const int partWidth = recordWidth / 2;
    for (int r = 0; r < kRecords; ++r) {
        // Starting one pixel lower and one pixel shorter keeps the range's top outline visible
        // over the hatching.
        painter.fillRect(
            QRect(start + r * recordWidth + partStart, y + 1, partWidth, barHeight - 1),
            QBrush(QColor(0x30, 0x60, 0xC0), Qt::BDiagPattern));
    }
    const int below = y + barHeight + line * 4;
    DrawDimension(painter, start, start + partStart, below, "レコード内ダンプ開始位置");
    DrawDimension(painter, start + partStart, start + partStart + partWidth, below + line * 2,
                  "レコードダンプサイズ");
}

}  // namespace

// settings_ is initialised from request_, not from the moved-from parameter; this relies on
// request_ being declared before settings_.
CDIALOG_BDUMPDlg::CDIALOG_BDUMPDlg(console::FileDumpRequest request)
    : ui::Dialog(console::BDumpDlgTemplate()),
      request_(std::move(request)),
      settings_(request_.Settings) {}

bool CDIALOG_BDUMPDlg::OnInitDialog() {
    SetCaption(request_.Caption);
    SetItemText(id::kFileName, request_.FileNameText);
    CheckItem(kModeRadios[settings_.DumpMode]);
    CheckItem(settings_.HexDisplay ? id::kHexadecimal : id::kDecimal);
    ShowFields();
    return true;
}

// The brace order must match the members of FileDumpFields; the read-only file size is read back
// too, as the first member.
console::FileDumpFields CDIALOG_BDUMPDlg::FieldsFromControls() const {
    return {ItemText(id::kFileSize),      ItemText(id::kStartPosition),
            ItemText(id::kDumpSize),      ItemText(id::kStartRecord),
            ItemText(id::kRecordSize),    ItemText(id::kRecordDumpStart),
            ItemText(id::kRecordDumpSize)};
}

// Start position and dump size stay enabled in every mode; only the four record fields follow the
// mode.
void CDIALOG_BDUMPDlg::ShowFields() {
    const console::FileDumpFields fields = console::FormatFileDumpFields(settings_);
    SetItemText(id::kFileSize, fields.FileSize);
    SetItemText(id::kStartPosition, fields.StartPosition);
    SetItemText(id::kDumpSize, fields.FileDumpSize);
    SetItemText(id::kStartRecord, fields.StartRecord);
    SetItemText(id::kRecordSize, fields.RecordSize);
    SetItemText(id::kRecordDumpStart, fields.RecordDumpStart);
    SetItemText(id::kRecordDumpSize, fields.RecordDumpSize);
    const console::FileDumpEnables enables = console::FileDumpFieldsEnabled(settings_.DumpMode);
    EnableItem(id::kStartRecord, enables.StartRecord);
    EnableItem(id::kRecordSize, enables.RecordSize);
    EnableItem(id::kRecordDumpStart, enables.RecordDumpStart);
    EnableItem(id::kRecordDumpSize, enables.RecordDumpSize);
}

void CDIALOG_BDUMPDlg::OnCommand(int controlId, ui::Notification code) {
    // Only a click on one of the five radios is handled here; everything else, the buttons
    // included, goes to the base dialog.
    const bool radio = controlId == id::kModeFile || controlId == id::kModeRecord ||
                       controlId == id::kModeInRecord || controlId == id::kDecimal ||
                       controlId == id::kHexadecimal;
    if (radio && code == ui::Notification::Clicked) {
        OnRadio();
        return;
    }
    ui::Dialog::OnCommand(controlId, code);
}

void CDIALOG_BDUMPDlg::OnRadio() {
    // The typed texts are parsed while settings_ still holds the old mode and radix, and only then
    // are the new ones read, so ShowFields can show the same numbers in the new form.
    console::ReadFileDumpFields(FieldsFromControls(), settings_);
    // If no mode radio is checked, DumpMode keeps its value.
    for (int mode = 0; mode < 3; ++mode) {
        if (IsItemChecked(kModeRadios[mode])) settings_.DumpMode = mode;
    }
    settings_.HexDisplay = IsItemChecked(id::kHexadecimal);
    ShowFields();
    update();
}

void CDIALOG_BDUMPDlg::OnOK() {
    ui::WaitCursor wait;
    // A non-empty text is a refusal: it is shown and the dialog stays open so the fields can be
    // corrected.
    const std::string refusal = console::CheckFileDump(FieldsFromControls(), settings_);
    if (!refusal.empty()) {
        console::ShowRefusal(refusal, this);
        return;
    }
    // The engine tells of a dump it could not write; the dialog then ends without one, so an
    // earlier dump is not opened as if it were the new one.
    const console::DumpFileResult result = console::DumpFile(
        console::FileDumpParametersOf(settings_, request_.InputPath, request_.OutputPath));
    EndDialog(result == console::DumpFileResult::Done ? ui::kIdOk : ui::kIdCancel);
}

void CDIALOG_BDUMPDlg::paintEvent(QPaintEvent* event) {
    ui::Dialog::paintEvent(event);
    QPainter painter(this);
    const QRect area =
        Units().ToPixels(console::kFileDumpDiagramLeft, console::kFileDumpDiagramTop,
                         console::kFileDumpDiagramRight - console::kFileDumpDiagramLeft,
                         console::kFileDumpDiagramBottom - console::kFileDumpDiagramTop);
    // Clipping keeps names that spill past their dimensions inside the diagram's area, which spans
    // (440-110) by (246-20) dialog units.
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);
    // Shrunk by one pixel so the outline's right and bottom edges fall inside the clipped area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    DrawDiagram(painter, area, settings_.DumpMode);
}
