#pragma once
// The sequence tree as data: a count node, then one node per statement with
// its listing line. Item statements stand at the root; every other statement
// hangs under the last item before it (at the root before the first item).
// The window shows the nodes in a tree control; the runner colours, expands
// and collapses them by statement index.

#include <string>
#include <vector>

#include "service/seq_statement.h"

namespace console::sequence {

inline constexpr int kNoNode = -1;

struct SequenceTreeNode {
    std::string Text;
    // Statement index of the parent item node; kNoNode for a root node.
    int Parent = kNoNode;
    // Statement index of the node; kNoNode for the count node.
    int Statement = kNoNode;
};

struct SequenceTree {
    // Nodes in insertion order: the count node first, then statement i at i + 1.
    std::vector<SequenceTreeNode> Nodes;
    // True when any statement is repeat_auto.
    bool HasRepeatAuto = false;
    // True when any statement is an item.
    bool HasItem = false;

    // The listing line of statement `index`; empty for an index outside the sequence.
    const std::string& NodeText(int index) const;
};

// The count node "シーケンス定義数[%04d]" and the nodes of `statements`.
SequenceTree BuildTreeNodes(const std::vector<service::SeqStatement>& statements);

}  // namespace console::sequence
