#pragma once
// Mnemonics: in the text of a button, option or menu item, "&" before a letter or digit makes it
// the key that Alt clicks the control with; the letter is drawn underlined and the "&" is not
// drawn. "&&" stands for a literal "&", and an "&" before anything else is shown as it is. Only
// the first marker counts; a later one is dropped from what is shown. Chinese texts put the key in
// brackets after the words, as Windows programs do ("连接(&C)" shows "连接(C)"); a screen reader is
// told the words alone ("连接"), and a label that shows such a text shows the words alone too.

#include <string>

namespace toolkit {

struct MnemonicText
{
    std::wstring shown; // the text drawn: no marker, "&&" as "&"
    std::wstring name; // shown without the bracketed key ("(C)"): a screen reader's name, a label's text
    int underline = -1; // index in shown of the key's character; -1: no mnemonic
    wchar_t key = 0; // the key in upper case ('A'-'Z', '0'-'9'); 0: no mnemonic
};

MnemonicText ParseMnemonic(const std::wstring& text);

// shown with exactly the one marker found (every literal "&" doubled), for the drawers that take
// markers themselves (DrawText without DT_NOPREFIX, QAbstractButton), so that they draw and
// choose as this rule does.
std::wstring WithOneMarker(const MnemonicText& parsed);

// Whether the character Alt was pressed with is the mnemonic's key (either case).
bool IsMnemonicKey(const MnemonicText& parsed, wchar_t typed);

} // namespace toolkit
