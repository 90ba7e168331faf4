#pragma once
// A skin file read into memory: its elements with their attributes in document order. The skin
// builder (CDialogBuilder) works on this, so that it is the same code on every platform; only
// the reading of the XML differs (pugixml on Linux, XmlLite on Windows). Any thread.

#include <string>
#include <utility>
#include <vector>

namespace toolkit {

struct SkinElement
{
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes; // in document order
    std::vector<SkinElement> children; // elements only
};

// Elements nested deeper than this below the document's root element are left out of the tree
// (the window element and 65 levels of controls; no skin is laid out that deep).
inline constexpr int kMaxSkinDepth = 65;

// Reads a skin: text is the whole XML document (UTF-16 here, as the builder is given it), path a
// file. False with a reason (for logs and tests) when the XML cannot be read; nothing throws.
bool ReadSkinText(const std::wstring& text, SkinElement& root, std::wstring& error);
bool ReadSkinFile(const std::wstring& path, SkinElement& root, std::wstring& error);

} // namespace toolkit
