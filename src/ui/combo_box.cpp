/*
 * Wraps QComboBox and QListWidget behind index-based calls that take and return CP932 std::string,
 * converting with ToQt and FromQt. Every call that changes items or the selection blocks the
 * widget's signals for its duration, so changes made by the program raise no notification. An
 * insertion index out of range appends. Both boxes share one exact-match search.
 */
#include "ui/combo_box.h"

#include <QSignalBlocker>

#include "ui/text.h"

namespace ui {
namespace {

// First item of `box` from `start` on whose text equals `text` byte for byte, or -1.
template <class Box>
int FindExact(const Box& box, int start, const std::string& text) {
    // A negative start searches from the first item.
    for (int i = start < 0 ? 0 : start; i < box.Count(); ++i) {
        // The comparison is on converted bytes, so case and every character must match.
        if (box.Text(i) == text) {
            return i;
        }
    }
    return -1;
}

}  // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {}

int ComboBox::AddString(const std::string& text) { return InsertString(count(), text); }

int ComboBox::InsertString(int index, const std::string& text) {
    // An index of -1, or one past the end, appends the item.
    if (index < 0 || index > count()) {
        index = count();
    }
    const QSignalBlocker blocker(this);
    const int selected = currentIndex();
    insertItem(index, ToQt(text));
    // Qt selects the first item put into an empty box; keep "nothing selected".
    setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
    return index;
}

void ComboBox::ResetContent() {
    const QSignalBlocker blocker(this);
    clear();
}

void ComboBox::SetCurSel(int index) {
    const QSignalBlocker blocker(this);
    // Any out-of-range index clears the selection.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

std::string ComboBox::Text(int index) const { return FromQt(itemText(index)); }

int ComboBox::FindStringExact(int start, const std::string& text) const {
    return FindExact(*this, start, text);
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ListBox::AddString(const std::string& text) {
    int index = count();
    if (sorted_) {
        // Walks back past items whose bytes compare greater, comparing as unsigned char. With
        // "a","c", adding "b" lands at 1, and a second "c" goes after the first.
        while (index > 0 && Text(index - 1) > text) {
            --index;
        }
    }
    return InsertString(index, text);
}

int ListBox::InsertString(int index, const std::string& text) {
    if (index < 0 || index > count()) {
        index = count();
    }
    const QSignalBlocker blocker(this);
    insertItem(index, ToQt(text));
    return index;
}

void ListBox::ResetContent() {
    const QSignalBlocker blocker(this);
    clear();
}

int ListBox::CurSel() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    // Single selection mode means at most one item is selected.
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ListBox::SetCurSel(int index) {
    const QSignalBlocker blocker(this);
    // The selection is cleared first, so an out-of-range index leaves nothing selected.
    clearSelection();
    if (index >= 0 && index < count()) {
        setCurrentRow(index);
    }
}

std::string ListBox::Text(int index) const {
    const QListWidgetItem* entry = item(index);
    // A bad index gives an empty string rather than a null dereference.
    return entry != nullptr ? FromQt(entry->text()) : std::string();
}

int ListBox::FindStringExact(int start, const std::string& text) const {
    return FindExact(*this, start, text);
}

}  // namespace ui
