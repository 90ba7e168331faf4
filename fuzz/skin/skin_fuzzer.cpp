// Fuzz target: a skin given as text to the skin builder (the toolkit's XML reader, then the
// control tree), then the toolkit's own placement of that tree at two window sizes. Whatever the
// bytes, the builder gives a tree or null with a reason, and the placement ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text_conversion.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/core/skin_layout.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/layout_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring skin = WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    // A skin that does not begin with '<' would be taken for a file name.
    if (skin.empty() || skin[0] != L'<')
        return 0;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(skin.c_str());
    if (root == nullptr)
        return builder.GetLastError().IsEmpty() ? 1 : 0;
    for (const int size2 : {0, 799}) {
        toolkit::LayoutNode tree = toolkit::LayoutTreeOf(*root);
        toolkit::PlaceWindowLayout(tree, size2, size2 * 5 / 6);
    }
    delete root;
    return 0;
}
