/*
 * Checks how sequence text becomes statements and a display tree. ParseSequenceLine maps one line
 * to a SeqStatement with a type, three integer operands, a name and texts. ReadSequenceFile splits
 * a file into lines under a per-line byte limit and a statement cap, and sets LinesDropped when
 * the cap cuts lines off. BuildTreeNodes places parsed statements under their items, beneath a
 * header node. The first test is table-driven: each row holds a line and every field its statement
 * must come back with.
 */
#include "console/engine/sequence/sequence_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/engine/sequence/sequence_tree.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/within_time.h"

namespace {

using namespace console::sequence;
using service::SeqStatement;

// One row of the table; the fields after type default to zero or empty, so a row can stop once the
// rest of the expected statement is blank.
struct Expected {
    std::string line;
    std::int32_t type;
    std::int32_t a = 0, b = 0, c = 0;
    std::string name = "", text = "", textValue = "";
};

TEST(SequenceParserTest, LinesBecomeStatementsWithTheirOperands) {
    // The rows pin down rules a change must keep. The keyword is a case-sensitive prefix, so setup
    // reads as set and iffy as if, while Set is unknown. The same offset 4294967295 comes back as
    // -1 for wait but 0x7FFFFFFF for set. An unknown type letter keeps the whole line as text.
    // label, goto, image_set and the repeat and skip keywords get a fixed bracketed text.
    const std::vector<Expected> cases = {
        {"set,0x10,W,5,comment\n", service::kStatementSet, 1, 16, 5, "", "comment\n"},
        {"setup,1,B,2,x", service::kStatementSet, 0, 1, 2, "", "x"},  // prefixes decide
        {"wait,16,D3,1,x", service::kStatementWait, 13, 16, 1, "", "x"},
        {"waitand,16,D3,1,x", service::kStatementWaitAnd, 13, 16, 1, "", "x"},
        {"wait,4294967295,B,0,", service::kStatementWait, 0, -1, 0},     // offset read unsigned
        {"set,4294967295,B,0,", service::kStatementSet, 0, 0x7FFFFFFF},  // offset read signed
        {"set,0,B,-1,", service::kStatementSet, 0, 0, -1},
        {"check,8,C4,\"AB\",name\n", service::kStatementCheck, 104, 8, 0, "name\n", "", "AB"},
        {"if,0,L,7,L1", service::kStatementIf, 2, 0, 7, "L1"},
        {"iffy,0,L,7,L1", service::kStatementIf, 2, 0, 7, "L1"},
        {"set,16,Q,1,x\n", service::kStatementBadType, 0, 16, 0, "", "set,16,Q,1,x\n"},
        {"def,CTRL\n", service::kStatementDef, 0, 0, 0, "CTRL\n"},
        {"def,CTRL,comment", service::kStatementDef, 0, 0, 0, "CTRL", "comment"},
        {"key,press\n", service::kStatementKey, 0, 0, 0, "", "press\n"},
        {"key", service::kStatementKey},
        {"sleep,500,,,half", service::kStatementSleep, 0, 0, 500, "", "half"},
        {"item,1,2,3,title", service::kStatementItem, 2, 1, 3, "", "title"},
        {"label,L1\n", service::kStatementLabel, 0, 0, 0, "L1\n", "【ラベル宣言】"},
        {"goto,L1,", service::kStatementGoto, 0, 0, 0, "L1", "【goto文】"},
        {"image_set,a.bin,", service::kStatementImageSet, 0, 0, 0, "a.bin", "【image_set文】"},
        {"memcopy,8,DST,16,4", service::kStatementMemCopy, 4, 8, 16, "DST"},
        {"fexcopy,0,f.bin,0x20,0", service::kStatementFexCopy, 0, 0, 32, "f.bin"},
        {"for\n", service::kStatementFor},
        {"endfor", service::kStatementEndFor},
        {"bendian", service::kStatementBigEndian},
        {"lendian", service::kStatementLittleEndian},
        {"separator", service::kStatementSeparator},
        {"space", service::kStatementSpace},
        {"repeat_aut", service::kStatementRepeatAuto, 0, 0, 0, "",
         "【テストシーケンスの繰り返し実行】"},
        {"repeat_item", service::kStatementRepeatItem, 0, 0, 0, "", "【テスト項目の繰り返し実行】"},
        {"skip_key", service::kStatementSkipKey, 0, 0, 0, "",
         "【テスト項目内のkey待ちをスキップ】"},
        {"comment,hello", service::kStatementComment, 0, 0, 0, "", "hello"},
        {"C,upper", service::kStatementComment, 0, 0, 0, "", "upper"},
        {"Set,1,B,1,x", service::kStatementUnknown, 0, 0, 0, "", "Set,1,B,1,x"},
        {"\n", service::kStatementUnknown, 0, 0, 0, "", "\n"},
        {"", service::kStatementUnknown},
    };
    // Every row is parsed as line index 4, which must pass through to LineIndex unchanged.
    for (const Expected& e : cases) {
        const SeqStatement s = ParseSequenceLine(e.line, 4);
        EXPECT_EQ(s.LineIndex, 4);
        EXPECT_EQ(s.Type, e.type) << e.line;
        EXPECT_EQ(s.A, e.a) << e.line;
        EXPECT_EQ(s.B, e.b) << e.line;
        EXPECT_EQ(s.C, e.c) << e.line;
        EXPECT_EQ(s.Name, e.name) << e.line;
        EXPECT_EQ(s.Text, e.text) << e.line;
        EXPECT_EQ(s.TextValue, e.textValue) << e.line;
    }
}

TEST(SequenceParserTest, LongFieldsAreCutOnACharacterBoundary) {
    // 126 letters and a double-byte character: 128 bytes do not fit into 127.
    const SeqStatement def = ParseSequenceLine("def," + std::string(126, 'a') + "表,", 0);
    // The def name fits 127 bytes: 126 letters plus the two bytes of 表 make 128, so the whole
    // character is dropped rather than half of it.
    EXPECT_EQ(def.Name, std::string(126, 'a'));
    // This line is 1 + 382 + 4 = 387 bytes and the text keeps at most 383; x plus 382 letters is
    // exactly 383, so the cut lands between characters.
    const std::string line = "x" + std::string(382, 'b') + "表表";
    const SeqStatement unknown = ParseSequenceLine(line, 0);
    EXPECT_EQ(unknown.Text, line.substr(0, 383));
    const SeqStatement odd = ParseSequenceLine("x" + std::string(381, 'b') + "表表", 0);
    EXPECT_EQ(odd.Text, "x" + std::string(381, 'b'));  // 383 bytes would split the first 表
}

TEST(SequenceParserTest, FilesAreReadLineByLineWithinTheirLimits) {
    testing_support::TempFolder folder;
    const std::string path = folder / "seq.csv";
    // A missing file gives an empty optional, not an empty sequence.
    EXPECT_FALSE(ReadSequenceFile(folder / "missing.csv"));
    // A FIFO nobody writes into is no sequence file, and is not waited on.
    ASSERT_TRUE(testing_support::MakeFifo(folder / "pipe.csv"));
    // The read must come back empty within the helper's limit of 10 rather than block waiting for
    // a writer to open the FIFO.
    EXPECT_TRUE(testing_support::ReturnsTrueWithin(
        10, [&] { return !ReadSequenceFile(folder / "pipe.csv").has_value(); }));

    // CR LF reads as LF; a line of more than 511 bytes is read as two.
    testing_support::WriteFileBytes(path, "c,one\r\n" + std::string(600, 'x') + "\r\nkey,end");
    // The 600-byte line splits at 511 bytes. Its first piece keeps only 383 bytes as text, and the
    // other 89 bytes plus the newline become a statement of their own. The split counts as a line,
    // so key,end gets index 3.
    std::optional<ParsedSequence> parsed = ReadSequenceFile(path);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->Statements.size(), 4u);
    EXPECT_EQ(parsed->Statements[0].Text, "one\n");
    EXPECT_EQ(parsed->Statements[1].Text, std::string(383, 'x'));
    EXPECT_EQ(parsed->Statements[2].Text, std::string(89, 'x') + "\n");
    EXPECT_EQ(parsed->Statements[3].LineIndex, 3);
    EXPECT_FALSE(parsed->LinesDropped);

    std::string lines;
    // Two lines past kMaxStatements: only the first kMaxStatements are kept, and LinesDropped
    // reports the rest.
    for (int i = 0; i < kMaxStatements + 2; ++i) lines += "c,x\n";
    testing_support::WriteFileBytes(path, lines);
    parsed = ReadSequenceFile(path);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Statements.size(), static_cast<std::size_t>(kMaxStatements));
    EXPECT_TRUE(parsed->LinesDropped);
}

TEST(SequenceTreeTest, ItemsStandAtTheRootWithTheirStatementsBelow) {
    std::vector<SeqStatement> statements = {
        ParseSequenceLine("c,first", 0), ParseSequenceLine("item,1,0,0,title", 1),
        ParseSequenceLine("set,0,B,1,x", 2), ParseSequenceLine("repeat_auto", 3)};
    // Four statements give five nodes: node 0 is the header counting them, and node i holds
    // statement i - 1.
    const SequenceTree tree = BuildTreeNodes(statements);
    ASSERT_EQ(tree.Nodes.size(), 5u);
    EXPECT_EQ(tree.Nodes[0].Text, "シーケンス定義数[0004]");
    EXPECT_EQ(tree.Nodes[0].Statement, kNoNode);
    // The comment and the item itself stand at the root; set and repeat_auto hang under node 1,
    // the item.
    const std::vector<int> parents = {kNoNode, kNoNode, kNoNode, 1, 1};
    for (std::size_t i = 0; i < tree.Nodes.size(); ++i) {
        EXPECT_EQ(tree.Nodes[i].Parent, parents[i]) << i;
        if (i > 0) {
            EXPECT_EQ(tree.Nodes[i].Statement, static_cast<int>(i) - 1);
        }
    }
    // Before the first item no item column; after it the position within the item.
    EXPECT_EQ(tree.NodeText(0), service::FormatStatementLine(false, 0, 0, 0, statements[0]));
    EXPECT_EQ(tree.NodeText(1), service::FormatStatementLine(true, 1, 0, 1, statements[1]));
    EXPECT_EQ(tree.NodeText(3), service::FormatStatementLine(true, 3, 2, 1, statements[3]));
    // NodeText takes a statement index, not a node index, so 4 (past the four statements) and -1
    // both give an empty text.
    EXPECT_EQ(tree.NodeText(4), "");
    EXPECT_EQ(tree.NodeText(-1), "");
    // repeat_auto sets HasRepeatAuto and the item line sets HasItem.
    EXPECT_TRUE(tree.HasRepeatAuto);
    EXPECT_TRUE(tree.HasItem);
}

}  // namespace
