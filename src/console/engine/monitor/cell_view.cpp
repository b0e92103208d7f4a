/*
 * Builds a CellView's layout (label, name colours, comment tooltip and value-edit state) from a
 * MonitorRow and the display radix, and leaves the value text alone. LayoutRowCell sends blank
 * rows through LayoutEmptyCell and then overrides the label and background. For other rows it
 * picks colours by modified state or type family, then sets the edit state through SetValueEdit,
 * which relies on ValueWidth and IsConvertedType from the memory value code. SameLayout compares
 * every field except Value.
 */
#include "console/engine/monitor/cell_view.h"

#include "console/engine/monitor/memory_value.h"

namespace console::monitor {

namespace {

using service::TypeCode;

// Name field colours by family; a code of no family reads black on white.
void SetFamilyColours(TypeCode code, CellView& cell) {
    cell.NameTextColour = cell_colour::kWhite;
    // Any code from kByteType through kLongType counts as a number, so this test depends on how
    // those codes are ordered.
    if (code >= service::kByteType && code <= service::kLongType) {
        cell.NameBackColour = cell_colour::kNumber;
    } else if (IsBitType(code)) {
        cell.NameBackColour = cell_colour::kBit;
    } else if (service::IsTextType(code)) {
        cell.NameBackColour = cell_colour::kText;
    } else if (code >= 2000 && code <= 12999) {
        cell.NameBackColour = cell_colour::kCodeTable;
    } else if (code >= 13000 && code <= 25999) {
        cell.NameBackColour = cell_colour::kConversion;
    } else {
        cell.NameTextColour = cell_colour::kBlack;
        cell.NameBackColour = cell_colour::kWhite;
    }
}

// Characters a value of the width takes: hexadecimal digits, or the signed decimal number.
int NumberLimit(std::uint32_t width, int radix) {
    // Width 1 is "FF" or "-128", width 2 is "FFFF" or "-32768", and width 4 is "FFFFFFFF" or
    // "-2147483648": 2/4, 4/6 and 8/11 characters.
    switch (width) {
        case 1:
            return radix == 16 ? 2 : 4;
        case 2:
            return radix == 16 ? 4 : 6;
        default:
            return radix == 16 ? 8 : 11;
    }
}

void SetValueEdit(const MonitorRow& row, int radix, CellView& cell) {
    const TypeCode code = row.Type;
    cell.ValueEnabled = true;
    if (row.IsText()) {
        cell.ValueReadOnly = false;
        // Text rows are always editable up to their declared length and skip the width logic
        // below.
        cell.ValueLimit = service::TextTypeLength(code);
        return;
    }
    const std::uint32_t width = ValueWidth(code);
    // A code without a value form has nothing to write.
    cell.ValueReadOnly = IsConvertedType(code) || width == 0;
    if (width == 0) {
        cell.ValueLimit = 0;
    } else if (IsBitType(code) || (code >= 2000 && code <= 9999) ||
               (code >= 13000 && code <= 20999)) {
        cell.ValueLimit = 1;
    } else {
        cell.ValueLimit = NumberLimit(width, radix);
    }
}

}  // namespace

bool CellView::SameLayout(const CellView& other) const {
    // Value is left out, so two cells that differ only in their current value compare equal.
    return Label == other.Label && Name == other.Name && NameTextColour == other.NameTextColour &&
           NameBackColour == other.NameBackColour && Comment == other.Comment &&
           ValueEnabled == other.ValueEnabled && ValueReadOnly == other.ValueReadOnly &&
           ValueLimit == other.ValueLimit;
}

void LayoutEmptyCell(CellView& cell) {
    cell.Label.clear();
    cell.Name.clear();
    cell.Comment.clear();
    cell.NameTextColour = cell_colour::kBlack;
    cell.NameBackColour = cell_colour::kWhite;
    // Not read-only either, whatever row the cell showed before: every blank cell looks alike.
    cell.ValueEnabled = false;
    cell.ValueReadOnly = false;
}

void LayoutRowCell(const MonitorRow& row, int radix, CellView& cell) {
    if (row.IsBlank()) {
        LayoutEmptyCell(cell);
        // The blank row keeps everything LayoutEmptyCell set, including the disabled value edit,
        // and only gets the "--" label and grey background.
        cell.Label = kBlankRowLabel;
        cell.NameBackColour = cell_colour::kBlank;
        return;
    }
    // Radix 16 selects the hex cell style; any other radix uses decimal.
    cell.Label = service::FormatRowLabel(
        row.Type, row.Offset,
        radix == 16 ? service::LabelStyle::HexCell : service::LabelStyle::Decimal);
    cell.Name = row.Name;
    cell.Comment = row.Comment;
    // Only Modified equal to 1 replaces the family colours; any other value shows the family
    // colours.
    if (row.Modified == 1) {
        cell.NameTextColour = cell_colour::kWhite;
        cell.NameBackColour = cell_colour::kModified;
    } else {
        SetFamilyColours(row.Type, cell);
    }
    SetValueEdit(row, radix, cell);
}

}  // namespace console::monitor
