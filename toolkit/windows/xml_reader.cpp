// The toolkit's XML reader over XmlLite (Windows), with DTD processing prohibited.
#include <windows.h>

#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "toolkit/core/xml_element.h"

namespace toolkit {

namespace {

    // Builds an XmlElement tree with names, attributes, children and text from a string, a byte
    // buffer or a file. ReadXmlText converts to UTF-8 and goes through ReadXmlBytes; that and
    // ReadXmlFile open a stream and pass it to Read. Read walks the nodes with two parallel
    // stacks, one for the open elements and one for the text gathered for each, and settles an
    // element's text when it ends. On failure the result is false, error says why, and root may be
    // partly filled.
    template <typename T> struct ComPtr
    {
        T* p = nullptr;
        ~ComPtr()
        {
            if (p != nullptr)
                p->Release();
        }
        // Hands out the raw slot for a creating call to fill. It does not release a pointer
        // already held, so use it while p is null.
        T** operator&() { return &p; }
        T* operator->() const { return p; }
    };

    std::wstring Describe(HRESULT hr, IXmlReader* reader)
    {
        UINT line = 0;
        if (reader != nullptr)
            reader->GetLineNumber(&line);
        wchar_t text[96];
        swprintf(text, 96, L"not well-formed XML (error 0x%08lX near line %u)", static_cast<unsigned long>(hr), line);
        return text;
    }

    bool Read(IStream* stream, XmlElement& root, std::wstring& error)
    {
        ComPtr<IXmlReader> reader;
        HRESULT hr = CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr);
        if (FAILED(hr)) {
            error = L"no XML reader";
            return false;
        }
        reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
        if (FAILED(hr = reader->SetInput(stream))) {
            error = Describe(hr, reader.p);
            return false;
        }
        // Both kinds of content are kept apart until the element ends, because a later node can
        // still decide whether its white space counts.
        struct Pending
        {
            std::wstring text;
            std::wstring whitespace;
            bool other = false; // text or an element beside the white space
        };
        // Grows and shrinks together with pending, so the back of each belongs to the same
        // element.
        std::vector<XmlElement*> open; // the element chain being read
        std::vector<Pending> pending; // the text of each element in open
        int depth = 0; // elements open, kept ones or not
        bool haveRoot = false;
        XmlNodeType type;
        while ((hr = reader->Read(&type)) == S_OK) {
            if (type == XmlNodeType_Element) {
                const wchar_t* name = nullptr;
                reader->GetLocalName(&name, nullptr);
                const bool empty = reader->IsEmptyElement() != FALSE;
                XmlElement* element = nullptr;
                if (!haveRoot) {
                    // Clears what the caller passed in, but not before a first element is found;
                    // an earlier failure leaves root as it was.
                    root = XmlElement();
                    element = &root;
                    haveRoot = true;
                } else if (depth <= kMaxXmlDepth && !open.empty() && open.size() == static_cast<size_t>(depth)) {
                    // An element is kept with up to kMaxXmlDepth elements open around it, provided
                    // none of those was skipped. The new child may move its finished siblings,
                    // which are no longer in open.
                    open.back()->children.emplace_back();
                    element = &open.back()->children.back();
                }
                if (element != nullptr) {
                    // Stored before the attribute walk, since the reader's name pointer holds only
                    // until the reader moves.
                    element->name = name != nullptr ? name : L"";
                    for (HRESULT a = reader->MoveToFirstAttribute(); a == S_OK; a = reader->MoveToNextAttribute()) {
                        const wchar_t* attribute = nullptr;
                        const wchar_t* value = nullptr;
                        reader->GetLocalName(&attribute, nullptr);
                        reader->GetValue(&value, nullptr);
                        element->attributes.emplace_back(attribute != nullptr ? attribute : L"",
                                                         value != nullptr ? value : L"");
                    }
                    reader->MoveToElement();
                }
                // Must come before the push below, while pending.back() is still the parent's
                // entry. The root has no parent to mark.
                if (element != nullptr && !open.empty())
                    pending.back().other = true; // an element child
                if (!empty) {
                    ++depth;
                    if (element != nullptr) {
                        open.push_back(element);
                        pending.emplace_back();
                    }
                }
            } else if (type == XmlNodeType_Text || type == XmlNodeType_CDATA || type == XmlNodeType_Whitespace) {
                // Drops text inside skipped elements, where depth exceeds open.size(), and white
                // space outside the root, where open is empty.
                if (!open.empty() && open.size() == static_cast<size_t>(depth)) {
                    const wchar_t* value = nullptr;
                    UINT length = 0;
                    reader->GetValue(&value, &length);
                    Pending& p = pending.back();
                    if (type == XmlNodeType_Whitespace)
                        p.whitespace.append(value != nullptr ? value : L"", length);
                    else {
                        // Appended, because child elements and CDATA sections split the text: x, a
                        // child, then y gives "xy" for the parent.
                        p.text.append(value != nullptr ? value : L"", length);
                        p.other = true;
                    }
                }
            } else if (type == XmlNodeType_EndElement) {
                if (!open.empty() && open.size() == static_cast<size_t>(depth)) {
                    // White space counts as text only where it is the element's only content.
                    Pending& p = pending.back();
                    // An element holding just two spaces keeps them as its text. With line breaks
                    // around a child element, other is set and the text is empty. A self-closing
                    // element never gets here and keeps its initial text.
                    open.back()->text = p.other ? p.text : p.whitespace;
                    open.pop_back();
                    pending.pop_back();
                }
                --depth;
            }
        }
        // The loop also ends on S_FALSE, the regular end of the input, which passes this test.
        if (FAILED(hr)) {
            error = Describe(hr, reader.p);
            return false;
        }
        if (!haveRoot) {
            error = L"the document has no element";
            return false;
        }
        return true;
    }

} // namespace

bool ReadXmlText(const std::wstring& text, XmlElement& root, std::wstring& error)
{
    // As UTF-8, the encoding the documents' own declarations name.
    const std::string utf8 = Utf8FromWide(text);
    return ReadXmlBytes(utf8.data(), utf8.size(), root, error);
}

bool ReadXmlBytes(const void* data, size_t size, XmlElement& root, std::wstring& error)
{
    // Keeps the cast to UINT below from cutting the size: on a 64-bit build 0x100000010 bytes
    // would otherwise become 16.
    if (size > 0x7FFFFFFF) {
        error = L"the document is too large";
        return false;
    }
    ComPtr<IStream> stream;
    // The stream takes its own copy of the bytes, so the caller's buffer need not outlive this
    // call.
    stream.p = SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size));
    if (stream.p == nullptr) {
        error = L"out of memory";
        return false;
    }
    return Read(stream.p, root, error);
}

bool ReadXmlFile(const std::wstring& path, XmlElement& root, std::wstring& error)
{
    ComPtr<IStream> stream;
    // While the stream is open others may read the file but not write to it, so it cannot change
    // halfway through the parse.
    if (FAILED(SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                      nullptr, &stream))) {
        error = L"the file cannot be opened";
        return false;
    }
    return Read(stream.p, root, error);
}

} // namespace toolkit
