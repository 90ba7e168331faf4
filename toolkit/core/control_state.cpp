#include "toolkit/core/control_state.h"

#include "toolkit/core/attribute_values.h"
#include "toolkit/core/multi_language_string_store.h"

namespace toolkit {

void ControlState::SetAttribute(const std::wstring& attributeName, const std::wstring& value)
{
    const std::wstring& n = attributeName;
    if (n == L"name" || n == L"text" || n == L"textid" || n == L"visible" || n == L"enabled") {
        std::lock_guard lock(mutex);
        if (n == L"name")
            name = value;
        else if (n == L"text")
            text = value;
        else if (n == L"textid")
            textId = ParseInt(value);
        else if (n == L"visible")
            visible = ParseBool(value);
        else
            enabled = ParseBool(value);
    } else if (n == L"tooltip")
        tooltip = value;
    else if (n == L"tooltipid")
        tooltipId = ParseInt(value);
    else if (n == L"width")
        fixedWidth = ParseInt(value);
    else if (n == L"height")
        fixedHeight = ParseInt(value);
    else if (n == L"minwidth")
        minWidth = ParseInt(value);
    else if (n == L"minheight")
        minHeight = ParseInt(value);
    else if (n == L"maxwidth")
        maxWidth = ParseInt(value);
    else if (n == L"maxheight")
        maxHeight = ParseInt(value);
    else if (n == L"padding")
        padding = ParseMargins(value);
    else if (n == L"inset")
        inset = ParseMargins(value);
    else if (n == L"childpadding")
        childPadding = ParseInt(value);
    else if (n == L"float")
        floating = ParseBool(value);
    else if (n == L"pos") {
        floatPos = ParseRect(value);
        floating = true;
    } else
        attributes[n] = value;
}

std::wstring ControlState::ShownText() const
{
    std::lock_guard lock(mutex);
    return TextFromStore(textId, text);
}

MnemonicText ControlState::Caption() const
{
    std::lock_guard lock(mutex);
    const std::wstring raw = TextFromStore(textId, text);
    if (takesMnemonic)
        return ParseMnemonic(raw);
    MnemonicText plain;
    plain.shown = textId != 0 ? ParseMnemonic(raw).name : raw;
    plain.name = plain.shown;
    return plain;
}

std::wstring ControlState::ShownTooltip() const
{
    return TextFromStore(tooltipId, tooltip);
}

std::wstring AttributeOf(const ControlState& state, const wchar_t* attributeName)
{
    auto it = state.attributes.find(attributeName);
    return it == state.attributes.end() ? std::wstring() : it->second;
}

std::wstring AccessibleName(const ControlState& state)
{
    const std::wstring nameId = AttributeOf(state, L"accnameid");
    return TextFromStore(nameId.empty() ? 0 : ParseInt(nameId), AttributeOf(state, L"accname"));
}

std::wstring PromptText(const ControlState& state)
{
    const std::wstring promptId = AttributeOf(state, L"promptid");
    return TextFromStore(promptId.empty() ? 0 : ParseInt(promptId), AttributeOf(state, L"prompttext"));
}

std::wstring TextFromStore(int id, const std::wstring& fallback)
{
    std::wstring text;
    if (id != 0 && multi_language_string_store::Get(id, text))
        return text;
    return fallback;
}

} // namespace toolkit
