// The sequence reader and its tree on any file: each line gives one statement, and the tree has
// the count node and one node per statement, each under an item before it or at the root.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/engine/sequence/sequence_parser.h"
#include "console/engine/sequence/sequence_tree.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    console::sequence::ParseSequenceLine(bytes, 0);

    const std::string path = fuzz::WriteTempFile("sequence.csv", bytes);
    const std::optional<console::sequence::ParsedSequence> parsed =
        console::sequence::ReadSequenceFile(path);
    fuzz::Require(parsed.has_value(), "an existing file is read");
    const auto& statements = parsed->Statements;
    fuzz::Require(statements.size() <= console::sequence::kMaxStatements,
                  "at most the statement limit is loaded");
    fuzz::Require(!parsed->LinesDropped || statements.size() == console::sequence::kMaxStatements,
                  "lines are dropped only past the statement limit");

    const console::sequence::SequenceTree tree = console::sequence::BuildTreeNodes(statements);
    fuzz::Require(tree.Nodes.size() == statements.size() + 1, "a count node and one per statement");
    for (std::size_t i = 1; i < tree.Nodes.size(); ++i) {
        const auto& node = tree.Nodes[i];
        fuzz::Require(node.Statement == static_cast<int>(i) - 1, "nodes follow the statements");
        fuzz::Require(node.Parent == console::sequence::kNoNode ||
                          (node.Parent >= 0 && node.Parent < node.Statement),
                      "a parent is an earlier statement");
    }
    const int count = static_cast<int>(statements.size());
    for (int index : {-1, 0, count - 1, count}) tree.NodeText(index);
    return 0;
}
