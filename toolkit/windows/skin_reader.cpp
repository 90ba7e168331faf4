// Skin reading over XmlLite (Windows), with DTD processing prohibited.
#include <windows.h>

#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "toolkit/core/skin_element.h"

namespace toolkit {

namespace {

    // Builds a SkinElement tree from XML held in a string or a file. ReadSkinText and ReadSkinFile
    // each wrap their source in a stream and hand it to Read, which takes one node at a time and
    // hangs each kept element under the innermost open one. Names, attributes and children are
    // stored, while text content is passed over. A failure returns false with a message in error,
    // and root may by then hold part of the tree.
    template <typename T> struct ComPtr
    {
        T* p = nullptr;
        ~ComPtr()
        {
            if (p != nullptr)
                p->Release();
        }
        T** operator&() { return &p; }
        T* operator->() const { return p; }
    };

    // The longest result, with a ten-digit line number, is 71 characters, so it fits the buffer
    // with its terminator. The line stays 0 without a reader.
    std::wstring Describe(HRESULT hr, IXmlReader* reader)
    {
        UINT line = 0;
        if (reader != nullptr)
            reader->GetLineNumber(&line);
        wchar_t text[96];
        swprintf(text, 96, L"the skin is not well-formed XML (error 0x%08lX near line %u)",
                 static_cast<unsigned long>(hr), line);
        return text;
    }

    bool Read(IStream* stream, SkinElement& root, std::wstring& error)
    {
        ComPtr<IXmlReader> reader;
        HRESULT hr = CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr);
        if (FAILED(hr)) {
            error = L"no XML reader";
            return false;
        }
        // Set before the input, so that it holds from the first node; a document with a DOCTYPE
        // then fails in the loop below.
        reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
        if (FAILED(hr = reader->SetInput(stream))) {
            error = Describe(hr, reader.p);
            return false;
        }
        // These pointers stay valid while the tree grows: children are added to the innermost open
        // element, which can move its finished children but none of the elements listed here.
        std::vector<SkinElement*> open; // the element chain being read
        int depth = 0; // elements open, kept ones or not
        bool haveRoot = false;
        XmlNodeType type;
        while ((hr = reader->Read(&type)) == S_OK) {
            if (type == XmlNodeType_Element) {
                const wchar_t* name = nullptr;
                reader->GetLocalName(&name, nullptr);
                const bool empty = reader->IsEmptyElement() != FALSE;
                SkinElement* element = nullptr;
                if (!haveRoot) {
                    root = SkinElement();
                    element = &root;
                    haveRoot = true;
                } else if (depth <= kMaxSkinDepth && !open.empty() && open.size() == static_cast<size_t>(depth)) {
                    // Reached with at most kMaxSkinDepth elements open, all of them kept. A deeper
                    // element is skipped with its whole content, and the read goes on.
                    open.back()->children.emplace_back();
                    element = &open.back()->children.back();
                }
                if (element != nullptr) {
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
                if (!empty) {
                    // A self-closing element gets no end node, so counting it would leave depth
                    // too high for good.
                    ++depth;
                    if (element != nullptr)
                        open.push_back(element);
                }
            } else if (type == XmlNodeType_EndElement) {
                // Inside a skipped element depth is ahead of open, say 6 against 5. Its end pops
                // nothing and brings depth back to 5, so the next end pops the right element.
                if (!open.empty() && open.size() == static_cast<size_t>(depth))
                    open.pop_back();
                --depth;
            }
        }
        // The normal end of input is S_FALSE, which is no failure.
        if (FAILED(hr)) {
            error = Describe(hr, reader.p);
            return false;
        }
        if (!haveRoot) {
            error = L"the skin has no element";
            return false;
        }
        return true;
    }

} // namespace

bool ReadSkinText(const std::wstring& text, SkinElement& root, std::wstring& error)
{
    // As UTF-8, the encoding the skin's own declaration names.
    const std::string utf8 = Utf8FromWide(text);
    ComPtr<IStream> stream;
    // The stream arrives with a reference of its own, which ComPtr releases.
    stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(utf8.data()), static_cast<UINT>(utf8.size()));
    if (stream.p == nullptr) {
        error = L"out of memory";
        return false;
    }
    return Read(stream.p, root, error);
}

bool ReadSkinFile(const std::wstring& path, SkinElement& root, std::wstring& error)
{
    ComPtr<IStream> stream;
    if (FAILED(SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                      nullptr, &stream))) {
        error = L"the skin file cannot be opened";
        return false;
    }
    return Read(stream.p, root, error);
}

} // namespace toolkit
