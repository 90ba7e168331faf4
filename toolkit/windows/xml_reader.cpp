// The toolkit's XML reader over XmlLite (Windows), with DTD processing prohibited.
#include <windows.h>

#include <objbase.h>
#include <xmllite.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "toolkit/core/xml_element.h"

namespace toolkit {

namespace {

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

    // The document's bytes as the stream XmlLite reads, each read ending after an ASCII byte.
    // Windows' XmlLite decodes UTF-8 across reads whatever their cut. Wine's (8.0) converts each
    // read on its own and mishandles the bytes it holds back when a read ends on a byte of a
    // multi-byte character: that character and the one after it came out as U+FFFD and '?'. A
    // read ending on ASCII is converted whole there. Only a run of non-ASCII text longer than
    // the read asked for (8 KiB under Wine) has no such cut; such a read ends between two
    // characters, which Windows reads whole and Wine does not.
    // Lives on the stack of one read of a document: reference counts are kept but never free it.
    // A COM interface has no virtual destructor; nothing deletes this through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
    class DocumentStream final : public ISequentialStream
    {
    public:
        DocumentStream(const BYTE* data, size_t size)
            : data_(data)
            , size_(size)
        {
        }
        ~DocumentStream() = default;
        DocumentStream(const DocumentStream&) = delete;
        DocumentStream& operator=(const DocumentStream&) = delete;

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
        {
            if (object == nullptr)
                return E_POINTER;
            if (riid == __uuidof(IUnknown) || riid == __uuidof(ISequentialStream)) {
                *object = static_cast<ISequentialStream*>(this);
                AddRef();
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
        ULONG STDMETHODCALLTYPE Release() override { return --references_; }

        HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG wanted, ULONG* done) override
        {
            const BYTE* next = data_ + position_;
            const size_t left = size_ - position_;
            size_t n = std::min<size_t>(wanted, left);
            if (n < left) {
                // After the window's last ASCII byte (at least four bytes, as the first read must
                // hold the start of the document), else after its last whole character.
                size_t cut = n;
                while (cut > 4 && next[cut - 1] >= 0x80)
                    --cut;
                if (next[cut - 1] >= 0x80) {
                    cut = n;
                    while (cut > 1 && (next[cut] & 0xC0) == 0x80)
                        --cut;
                }
                n = cut;
            }
            std::copy_n(next, n, static_cast<BYTE*>(buffer));
            position_ += n;
            if (done != nullptr)
                *done = static_cast<ULONG>(n);
            // A read cut short at a character is no end of the stream.
            return position_ == size_ && n < wanted ? S_FALSE : S_OK;
        }
        HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

    private:
        const BYTE* data_;
        size_t size_;
        size_t position_ = 0;
        ULONG references_ = 1;
    };
#pragma GCC diagnostic pop

    std::wstring Describe(HRESULT hr, IXmlReader* reader)
    {
        UINT line = 0;
        if (reader != nullptr)
            reader->GetLineNumber(&line);
        wchar_t text[96];
        swprintf(text, 96, L"not well-formed XML (error 0x%08lX near line %u)", static_cast<unsigned long>(hr), line);
        return text;
    }

    bool Read(const BYTE* data, size_t size, XmlElement& root, std::wstring& error)
    {
        // One line feed after the document: Wine's reader (8.0) stops the process on a failed
        // assertion when the input ends right after some markup (inside "<?xml ", right after
        // the declaration) instead of answering. White space after the root element is allowed
        // and changes no document; a document cut short stays cut short.
        std::string bytes(reinterpret_cast<const char*>(data), size);
        bytes += '\n';
        DocumentStream stream(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
        ComPtr<IXmlReader> reader;
        HRESULT hr = CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader), nullptr);
        if (FAILED(hr)) {
            error = L"no XML reader";
            return false;
        }
        reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
        if (FAILED(hr = reader->SetInput(&stream))) {
            error = Describe(hr, reader.p);
            return false;
        }
        struct Pending
        {
            std::wstring text;
            std::wstring whitespace;
            bool other = false; // text or an element beside the white space
        };
        std::vector<XmlElement*> open; // the element chain being read
        std::vector<Pending> pending; // the text of each element in open
        int depth = 0; // elements open, kept ones or not
        bool haveRoot = false;
        XmlNodeType type;
        // Every node begins at a character of its own, so a document has fewer nodes than bytes;
        // a node read again where the one before began is the end of input inside an element,
        // where Wine's reader (8.0) answers S_OK with the same node for ever (Windows' returns
        // MX_E_INPUTEND).
        XmlNodeType lastType = XmlNodeType_None;
        UINT lastLine = 0;
        UINT lastPosition = 0;
        size_t nodes = 0;
        while ((hr = reader->Read(&type)) == S_OK) {
            UINT line = 0;
            UINT position = 0;
            reader->GetLineNumber(&line);
            reader->GetLinePosition(&position);
            if ((nodes > 0 && type == lastType && line == lastLine && position == lastPosition)
                || ++nodes > bytes.size()) {
                error = L"not well-formed XML (the document ends inside an element)";
                return false;
            }
            lastType = type;
            lastLine = line;
            lastPosition = position;
            if (type == XmlNodeType_Element) {
                const wchar_t* name = nullptr;
                reader->GetLocalName(&name, nullptr);
                const bool empty = reader->IsEmptyElement() != FALSE;
                XmlElement* element = nullptr;
                if (!haveRoot) {
                    root = XmlElement();
                    element = &root;
                    haveRoot = true;
                } else if (depth <= kMaxXmlDepth && !open.empty() && open.size() == static_cast<size_t>(depth)) {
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
                if (!open.empty() && open.size() == static_cast<size_t>(depth)) {
                    const wchar_t* value = nullptr;
                    UINT length = 0;
                    reader->GetValue(&value, &length);
                    Pending& p = pending.back();
                    if (type == XmlNodeType_Whitespace)
                        p.whitespace.append(value != nullptr ? value : L"", length);
                    else {
                        p.text.append(value != nullptr ? value : L"", length);
                        p.other = true;
                    }
                }
            } else if (type == XmlNodeType_EndElement) {
                if (!open.empty() && open.size() == static_cast<size_t>(depth)) {
                    // White space counts as text only where it is the element's only content.
                    Pending& p = pending.back();
                    open.back()->text = p.other ? p.text : p.whitespace;
                    open.pop_back();
                    pending.pop_back();
                }
                --depth;
            }
        }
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
    return Read(static_cast<const BYTE*>(data), size, root, error);
}

} // namespace toolkit
