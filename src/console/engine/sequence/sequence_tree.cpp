/*
 * Builds the flat node list a tree control shows for a sequence, and looks up a statement's
 * listing line by its statement index. Each statement node records the index of the latest item
 * statement as its parent, and lookups add one to the index to step past the count node.
 */
#include "console/engine/sequence/sequence_tree.h"

#include "platform/numbers.h"

namespace console::sequence {

const std::string& SequenceTree::NodeText(int index) const {
    static const std::string kNone;
    // A negative index, or one equal to or past the statement count, yields the shared empty
    // string; index 0 reads Nodes[1].
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= Nodes.size()) return kNone;
    return Nodes[static_cast<std::size_t>(index) + 1].Text;
}

SequenceTree BuildTreeNodes(const std::vector<service::SeqStatement>& statements) {
    SequenceTree tree;
    tree.Nodes.reserve(statements.size() + 1);
    tree.Nodes.push_back(
        {platform::Format("シーケンス定義数[%04d]", static_cast<int>(statements.size())), kNoNode,
         kNoNode});
    int itemNumber = 0;
    bool inItem = false;
    int position = 0;
    int lastItem = kNoNode;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const service::SeqStatement& statement = statements[i];
        const int index = static_cast<int>(i);
        int parent = lastItem;
        if (statement.Type == service::kStatementItem) {
            ++itemNumber;
            inItem = true;
            position = 0;
            // An item starts a new group at the root and restarts the position count, so the
            // statement after it is position 1.
            parent = kNoNode;
            lastItem = index;
            tree.HasItem = true;
        }
        if (statement.Type == service::kStatementRepeatAuto) tree.HasRepeatAuto = true;
        tree.Nodes.push_back(
            {service::FormatStatementLine(inItem, index, position, itemNumber, statement), parent,
             index});
        ++position;
    }
    return tree;
}

}  // namespace console::sequence
