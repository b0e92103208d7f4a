#pragma once
// The numbered message texts: codes 1 to 230 and 8000 to 8039, each text
// starting with its code as "(nnnn) ", plus entry 0 for an unknown code.

namespace service {

// The constant text of a known code, or null for any other code (0 and negatives included).
const char* KnownMessageText(int code);
// Entry 0: the text for an unknown code, with one %d for the code.
const char* UnknownMessageText();

}  // namespace service
