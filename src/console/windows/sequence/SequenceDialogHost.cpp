// What the sequence runner shows in the sequence test window: the tree and its
// colours, the statics, the message line, the run buttons and the timers.

#include <algorithm>

#include "console/engine/sequence/site_test_log.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "console/windows/sequence/SequenceDialogTemplate.h"
#include "ui/tree_view.h"

namespace {

namespace id = console::sequence_id;
namespace sequence = console::sequence;

// The last field of a line keeps the file's line break. A one-line control shows it
// without: a node as a blank, which keeps the listing's columns, a title not at all.
std::string TitleText(std::string text) {
    // Removes every carriage return and line feed in the text, not only a trailing one; for
    // example "Title\r\n" becomes "Title".
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

}  // namespace

ui::TreeView* CDIALOG_SEQTEST_dlg::Tree() const { return Item<ui::TreeView>(id::kTree); }

ui::TreeItem CDIALOG_SEQTEST_dlg::StatementItem(int index) const {
    // Any index outside 0 to size-1 gives nullptr, so callers can pass a parent or statement index
    // without checking it first.
    if (index < 0 || static_cast<std::size_t>(index) >= statementItems_.size()) return nullptr;
    return statementItems_[static_cast<std::size_t>(index)];
}

void CDIALOG_SEQTEST_dlg::ShowTree(const sequence::SequenceTree& tree) {
    ui::TreeView* view = Tree();
    // Remembers whether drawing was on, so that a SetTreeRedraw(false) from the runner stays in
    // force after the rebuild.
    const bool drawing = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    view->DeleteAllItems();
    countItem_ = nullptr;
    // One slot for every node but one, the count node; for example, 11 nodes give 10 statement
    // slots.
    statementItems_.assign(tree.Nodes.empty() ? 0 : tree.Nodes.size() - 1, nullptr);
    for (const sequence::SequenceTreeNode& node : tree.Nodes) {
        // A parent must come before its children in tree.Nodes, because its item is looked up
        // among the slots filled so far; a parent not yet inserted, or outside the slots, gives a
        // nullptr parent.
        const ui::TreeItem item =
            view->InsertItem(sequence::OneLine(node.Text), StatementItem(node.Parent));
        view->SetItemData(item, node.Statement);
        if (node.Statement == sequence::kNoNode) {
            countItem_ = item;
        } else if (static_cast<std::size_t>(node.Statement) < statementItems_.size()) {
            statementItems_[static_cast<std::size_t>(node.Statement)] = item;
        }
    }
    view->setUpdatesEnabled(drawing);
}

void CDIALOG_SEQTEST_dlg::SetTreeRedraw(bool enabled) {
    Tree()->setUpdatesEnabled(enabled);
    // Repaints once when drawing comes back on, so that changes made while it was off appear.
    if (enabled) Tree()->viewport()->update();
}

void CDIALOG_SEQTEST_dlg::SetNodeColour(int index, sequence::ColorRef colour) {
    SequenceTree.SetItemColor(StatementItem(index), colour);
}

void CDIALOG_SEQTEST_dlg::ExpandNode(int index) {
    if (const ui::TreeItem item = StatementItem(index)) item->setExpanded(true);
}

void CDIALOG_SEQTEST_dlg::CollapseNode(int index) {
    if (const ui::TreeItem item = StatementItem(index)) item->setExpanded(false);
}

// As the platform's tree did, a node in a collapsed item is shown by expanding the item.
void CDIALOG_SEQTEST_dlg::EnsureNodeVisible(int index) {
    if (const ui::TreeItem item = StatementItem(index)) Tree()->scrollToItem(item);
}

void CDIALOG_SEQTEST_dlg::ShowMessage(const std::string& text, sequence::ColorRef textColour,
                                      sequence::ColorRef background) {
    // The colours are set before the text, and the explicit invalidate repaints with the new
    // colours even when the text is unchanged.
    MessageLine.SetColors(textColour, background);
    SetItemText(id::kMessage, text);
    MessageLine.Invalidate();
}

void CDIALOG_SEQTEST_dlg::ShowProgress(const std::string& text) {
    SetItemText(id::kProgress, text);
}

void CDIALOG_SEQTEST_dlg::ShowItemTitle(const std::string& text) {
    // The title static is one line, so the field's line break is stripped first.
    SetItemText(id::kItemTitle, TitleText(text));
}

void CDIALOG_SEQTEST_dlg::ShowByteOrder(const std::string& text) { SetItemText(id::kEndian, text); }

void CDIALOG_SEQTEST_dlg::ShowRunnerMemory(const sequence::RunnerMemoryTexts& texts) {
    SetItemText(id::kMemoryLabel, texts.Label);
    SetItemText(id::kDefName, texts.DefName);
    SetItemText(id::kBase, texts.Base);
    SetItemText(id::kSizeHex, texts.SizeHex);
    SetItemText(id::kSizeDecimal, texts.SizeDecimal);
}

void CDIALOG_SEQTEST_dlg::ShowFileName(const std::string& name) {
    SetItemText(id::kFileName, name);
}

void CDIALOG_SEQTEST_dlg::EnableButton(sequence::RunButton button, bool enabled) {
    // Each run button has a bottom-row button and a small top-row twin, and both are always
    // switched together.
    switch (button) {
        case sequence::RunButton::Start:
            EnableItem(id::kStart, enabled);
            EnableItem(id::kStartTop, enabled);
            break;
        case sequence::RunButton::Skip:
            EnableItem(id::kSkip, enabled);
            EnableItem(id::kSkipTop, enabled);
            break;
        case sequence::RunButton::Select:
            EnableItem(id::kSelect, enabled);
            EnableItem(id::kSelectTop, enabled);
            break;
    }
}

void CDIALOG_SEQTEST_dlg::FocusStartButton() { FocusItem(id::kStart); }

void CDIALOG_SEQTEST_dlg::SetStartCaption(bool continuing) {
    // The top twin's button is 34 units wide against the bottom button's 76, so it gets the
    // shorter half-width captions.
    SetItemText(id::kStart, continuing ? "テスト継続" : "テスト開始");
    SetItemText(id::kStartTop, continuing ? "ﾃｽﾄ継続" : "ﾃｽﾄ開始");
}

void CDIALOG_SEQTEST_dlg::StartTimer(int timerId, int milliseconds) {
    // The runner picks the timer ids, and OnTimer hands each tick back to it.
    SetTimer(timerId, milliseconds);
}

void CDIALOG_SEQTEST_dlg::StopTimer(int timerId) { KillTimer(timerId); }
