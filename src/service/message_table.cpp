/*
 * Builds one table of the numbered message texts on first use and answers lookups by code. Every
 * code of the two ranges first gets a reserved text carrying its number; the rows of kListedRows
 * then overwrite theirs.
 */
#include "service/message_table.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace service {
namespace {

constexpr int kFirstRange = 231;  // entries 0 to 230
constexpr int kSecondBase = 8000;
constexpr int kSecondRange = 40;  // codes 8000 to 8039

constexpr const char* kUnknownCode =
    "(0000) 指定したメッセージコード(Message Code=%d)は存在しません。";

// The rows that the service library logs or shows.
constexpr std::pair<int, const char*> kListedRows[] = {
    {3, "(0003) 共有メモリオブジェクトを先に解放してください。"},
    {4, "(0004) 共有メモリオブジェクトの生成に失敗しました。"},
    {5, "(0005) 共有メモリオブジェクトのアタッチに失敗しました。"},
    {6, "(0006) カレントディレクトリパス取り込みに失敗しました。(_getcwd())"},
    {7, "(0007) プログラム実行時パスが正しくありません。\n再セットアップして下さい。"},
    {135, "(0135) ＱＸ管理定数をインストール後、再度、実行して下さい。 (定数ファイル=%s)"},
    {224, "(0224) 共有メモリ読み込み時、ファイルアクセスエラーが発生しました。"},
    {225, "(0225) 共有メモリ書き込み時、ファイルアクセスエラーが発生しました。"},
};

// Every other known code has a neutral reserved text.
std::string ReservedText(int code) {
    char number[16];
    std::snprintf(number, sizeof number, "(%04d) ", code);
    return std::string(number) + "予備メッセージ。";
}

struct Table {
    std::array<std::string, kFirstRange> first;
    std::array<std::string, kSecondRange> second;

    Table() {
        // Starts at 1, so first[0] stays empty, and KnownMessageText never hands it out.
        for (int code = 1; code < kFirstRange; ++code) {
            first[static_cast<std::size_t>(code)] = ReservedText(code);
        }
        // second[i] holds code 8000 + i, e.g. second[5] is "(8005) 予備メッセージ。".
        for (int i = 0; i < kSecondRange; ++i) {
            second[static_cast<std::size_t>(i)] = ReservedText(kSecondBase + i);
        }
        // Runs after the reserved texts, so a listed row replaces the reserved text of its code.
        for (const auto& [code, text] : kListedRows) {
            first[static_cast<std::size_t>(code)] = text;
        }
    }
};

const Table& Messages() {
    // Built once and never changed, so the c_str() pointers handed out stay valid until the
    // program ends.
    static const Table table;
    return table;
}

}  // namespace

const char* KnownMessageText(int code) {
    if (code >= 1 && code < kFirstRange) {
        return Messages().first[static_cast<std::size_t>(code)].c_str();
    }
    if (code >= kSecondBase && code < kSecondBase + kSecondRange) {
        return Messages().second[static_cast<std::size_t>(code - kSecondBase)].c_str();
    }
    return nullptr;
}

const char* UnknownMessageText() { return kUnknownCode; }

}  // namespace service
