#pragma once
// The toolkit's XML reader: a document read into memory as its elements, with their attributes
// and own text, in document order. The skin builder (CDialogBuilder) and the message table work
// on this tree, so that they are the same code on every platform; only the reading of the XML
// differs (pugixml on Linux, XmlLite on Windows with DTD processing prohibited). Any thread.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

struct XmlElement
{
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes; // in document order, entities decoded
    std::wstring text; // own text and CDATA in order (nested elements' text not included)
    std::vector<XmlElement> children; // elements only
};

// Elements nested deeper than this below the document's root element are left out of the tree
// (a skin's window element and 65 levels of controls; no document of the program is that deep).
inline constexpr int kMaxXmlDepth = 65;

// A file larger than this is refused unread (the program's documents are a few kilobytes), as is
// one that is not a regular file (a folder, a FIFO, a device).
inline constexpr size_t kMaxXmlFileBytes = size_t {16} << 20;

// Reads a document: text is the whole document (as the skin builder is given it), bytes a UTF-8
// document in memory, path a file. False with a reason (for logs and tests) when the XML cannot
// be read; nothing throws. A document that ends inside an element (a truncated file) is not
// XML. Text that is only white space is kept where it is an element's only content.
bool ReadXmlText(const std::wstring& text, XmlElement& root, std::wstring& error);
bool ReadXmlBytes(const void* data, size_t size, XmlElement& root, std::wstring& error);
bool ReadXmlFile(const std::wstring& path, XmlElement& root, std::wstring& error);

} // namespace toolkit
