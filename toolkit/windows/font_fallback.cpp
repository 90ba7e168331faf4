#include "toolkit/windows/font_fallback.h"

#include <windows.h>

#include <usp10.h>

#include <map>
#include <mutex>
#include <utility>

namespace toolkit {

namespace {

    constexpr const wchar_t* kUiFace = L"Microsoft YaHei UI";
    // Faces with Chinese glyphs to prefer over enumeration order, where the UI face is missing.
    constexpr const wchar_t* kChineseFaces[]
        = {L"Microsoft YaHei", L"DengXian", L"SimSun", L"NSimSun", L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"};
    constexpr const wchar_t* kSymbolFaces[] = {L"Segoe UI Emoji", L"Segoe UI Symbol"};

    int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param)
    {
        auto* faces = reinterpret_cast<std::vector<std::wstring>*>(param);
        // A face beginning with '@' is the vertical form of another.
        if (font->lfFaceName[0] != L'@')
            faces->emplace_back(font->lfFaceName);
        return 1;
    }

    std::vector<std::wstring> EnumeratedFaces(const std::wstring& face, BYTE charset)
    {
        std::vector<std::wstring> faces;
        LOGFONTW lf {};
        lf.lfCharSet = charset;
        wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        HDC dc = GetDC(nullptr);
        EnumFontFamiliesExW(dc, &lf, NoteFace, reinterpret_cast<LPARAM>(&faces), 0);
        ReleaseDC(nullptr, dc);
        return faces;
    }

    std::wstring ChooseUiFace()
    {
        if (FaceInstalled(kUiFace))
            return kUiFace;
        for (const wchar_t* face : kChineseFaces)
            if (!EnumeratedFaces(face, GB2312_CHARSET).empty())
                return face;
        const std::vector<std::wstring> chinese = EnumeratedFaces(L"", GB2312_CHARSET);
        return chinese.empty() ? std::wstring(kUiFace) : chinese.front();
    }

    // The faces of the system's font link for face: entries "file,face[,scale]" or "file".
    std::vector<std::wstring> LinkedFaces(const std::wstring& face)
    {
        std::vector<std::wstring> faces;
        DWORD size = 0;
        const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key, face.c_str(), RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size)
                != ERROR_SUCCESS
            || size == 0)
            return faces;
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key, face.c_str(), RRF_RT_REG_MULTI_SZ, nullptr, data.data(), &size)
            != ERROR_SUCCESS)
            return faces;
        for (const wchar_t* entry = data.c_str(); *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring e = entry;
            const size_t comma = e.find(L',');
            if (comma == std::wstring::npos)
                continue;
            std::wstring name = e.substr(comma + 1);
            name = name.substr(0, name.find(L','));
            if (!name.empty())
                faces.push_back(name);
        }
        return faces;
    }

    std::vector<std::wstring> ChooseTextFaces()
    {
        std::vector<std::wstring> faces {UiFontFace()};
        auto add = [&faces](const std::wstring& face) {
            for (const std::wstring& f : faces)
                if (_wcsicmp(f.c_str(), face.c_str()) == 0)
                    return;
            if (FaceInstalled(face))
                faces.push_back(face);
        };
        for (const wchar_t* face : kSymbolFaces)
            add(face);
        for (const std::wstring& face : LinkedFaces(faces.front()))
            add(face);
        return faces;
    }

    // Shapes the character with face and reports whether it got a glyph other than the default
    // (missing) one, and one that advances. Uniscribe reads the font's own character map,
    // surrogate pairs included.
    bool Shapes(HDC dc, const std::wstring& face, char32_t codePoint)
    {
        std::wstring text;
        if (codePoint >= 0x10000) {
            text += static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            text += static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            text += static_cast<wchar_t>(codePoint);
        }
        HFONT font = CreateFontW(-32, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
        if (font == nullptr)
            return false;
        HGDIOBJ old = SelectObject(dc, font);
        SCRIPT_CACHE cache = nullptr;
        SCRIPT_ITEM items[4];
        int itemCount = 0;
        bool has = false;
        if (ScriptItemize(text.c_str(), static_cast<int>(text.size()), 3, nullptr, nullptr, items, &itemCount) == S_OK
            && itemCount >= 1) {
            SCRIPT_FONTPROPERTIES props {};
            props.cBytes = sizeof(props);
            WORD glyphs[8];
            WORD clusters[2];
            SCRIPT_VISATTR attrs[8];
            int glyphCount = 0;
            if (ScriptGetFontProperties(dc, &cache, &props) == S_OK
                && ScriptShape(dc, &cache, text.c_str(), static_cast<int>(text.size()), 8, &items[0].a, glyphs,
                               clusters, attrs, &glyphCount)
                    == S_OK
                && glyphCount >= 1 && glyphs[0] != props.wgDefault && glyphs[0] != 0) {
                // A glyph that does not advance is drawn over the character before it: some symbol
                // fonts (Symbola's musical symbols) make spacing characters so, to stack them.
                int advances[8];
                GOFFSET offsets[8];
                ABC abc;
                has = ScriptPlace(dc, &cache, glyphs, glyphCount, attrs, &items[0].a, advances, offsets, &abc) == S_OK
                    && advances[0] > 0;
            }
        }
        ScriptFreeCache(&cache);
        SelectObject(dc, old);
        DeleteObject(font);
        return has;
    }

} // namespace

bool FaceInstalled(const std::wstring& face)
{
    for (const std::wstring& f : EnumeratedFaces(face, DEFAULT_CHARSET))
        if (_wcsicmp(f.c_str(), face.c_str()) == 0)
            return true;
    return false;
}

const wchar_t* UiFontFace()
{
    static const std::wstring kFace = ChooseUiFace();
    return kFace.c_str();
}

const std::vector<std::wstring>& TextFaces()
{
    static const std::vector<std::wstring> kFaces = ChooseTextFaces();
    return kFaces;
}

bool FaceHasGlyph(const std::wstring& face, char32_t codePoint)
{
    static std::mutex mutex;
    static std::map<std::pair<std::wstring, char32_t>, bool> known;
    static HDC dc = CreateCompatibleDC(nullptr);
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(face, codePoint);
    const auto it = known.find(key);
    if (it != known.end())
        return it->second;
    const bool has = dc != nullptr && Shapes(dc, face, codePoint);
    known.emplace(key, has);
    return has;
}

std::vector<FaceRun> TextFaceRuns(const std::wstring& text)
{
    const std::vector<std::wstring>& faces = TextFaces();
    // Text that is all ASCII is the preferred face's (every UI face has Latin letters).
    bool plain = true;
    for (const wchar_t c : text)
        plain = plain && c < 0x80;
    if (plain)
        return text.empty() ? std::vector<FaceRun> {} : std::vector<FaceRun> {{0, text.size(), 0}};
    return SplitIntoFaceRuns(text, static_cast<int>(faces.size()), [&faces](int face, char32_t c) {
        return FaceHasGlyph(faces[static_cast<size_t>(face)], c);
    });
}

} // namespace toolkit
