// What a screen reader is told of the Win32 toolkit's windows (Active Accessibility, under Wine):
// the drawn controls as children of the window's client object with their roles, names and
// states, the page options a page tab list, a hidden control not listed, names following the
// string store, the default action of a tab, and an object that outlives its window.

#include <windows.h>

#include <initguid.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/row_name.h"
#include "tests/support/windows/win32_test_window.h"
#include "toolkit/controls/option_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/windows/control_private.h"

using namespace win32_test;

namespace {

// An IAccessible reference released at the end of its scope.
struct Accessible
{
    // The one reference this object owns, or null. The constructor takes over the caller's
    // reference without AddRef, and a move leaves null behind, so each reference is released once.
    // Assignment is not available; a new value needs a new object.
    IAccessible* p = nullptr;
    Accessible() = default;
    explicit Accessible(IAccessible* a)
        : p(a)
    {
    }
    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;
    Accessible(Accessible&& o) noexcept
        : p(o.p)
    {
        o.p = nullptr;
    }
    ~Accessible()
    {
        if (p != nullptr)
            p->Release();
    }
    IAccessible* operator->() const { return p; }
};

// Calls on IAccessible name their target by child id; this one means the object itself and not one
// of its numbered children.
VARIANT Self()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

std::wstring NameOf(IAccessible* a)
{
    BSTR name = nullptr;
    // An object without a name may answer S_FALSE, which the SUCCEEDED macro would let through, so
    // S_OK is asked for. No name and an empty name both come back as an empty string.
    if (a->get_accName(Self(), &name) != S_OK || name == nullptr)
        return {};
    // A BSTR carries its own length, and the caller has to free it once the text is copied.
    std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

LONG RoleOf(IAccessible* a)
{
    VARIANT role;
    VariantInit(&role);
    // A role may also come as a string; that, like a failure, gives -1, which matches no system
    // role.
    return a->get_accRole(Self(), &role) == S_OK && role.vt == VT_I4 ? role.lVal : -1;
}

LONG StateOf(IAccessible* a)
{
    VARIANT state;
    VariantInit(&state);
    return a->get_accState(Self(), &state) == S_OK && state.vt == VT_I4 ? state.lVal : -1;
}

std::vector<Accessible> ChildrenOf(IAccessible* a)
{
    std::vector<Accessible> children;
    long count = 0;
    if (a->get_accChildCount(&count) != S_OK)
        return children;
    // Child ids start at 1, as 0 is the object itself. The cap of 500 keeps an absurd count from
    // holding up the test.
    for (long i = 1; i <= count && i <= 500; ++i) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = i;
        IDispatch* dispatch = nullptr;
        // A child without an object of its own gives no dispatch pointer and is passed over, so
        // the result can be shorter than the count.
        if (a->get_accChild(child, &dispatch) != S_OK || dispatch == nullptr)
            continue;
        IAccessible* accessible = nullptr;
        // QueryInterface adds a reference, which the new Accessible takes over; the one on the
        // dispatch pointer is released separately below.
        if (SUCCEEDED(dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&accessible))))
            children.emplace_back(accessible);
        dispatch->Release();
    }
    return children;
}

// The first node under a (depth first) with the role and name.
Accessible Find(IAccessible* a, LONG role, const std::wstring& name, int depth = 0)
{
    for (Accessible& child : ChildrenOf(a)) {
        // The move is spelled out because child is a reference into the vector and Accessible
        // cannot be copied. The siblings left in the vector are released on return. The starting
        // object itself is not tested, only what lies under it.
        if (RoleOf(child.p) == role && NameOf(child.p) == name)
            return std::move(child);
        // The limit stops the search if an object tree leads back into itself: the first call
        // looks at level 1 and the deepest, with depth 20, at level 21.
        if (depth < 20)
            if (Accessible found = Find(child.p, role, name, depth + 1); found.p != nullptr)
                return found;
    }
    return {};
}

class Win32AccessibleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseProjectResources();
        // COM has to be up before a test asks for an accessible object, and TearDown balances this
        // call. The Accessible objects are locals of the test bodies, so they are released before
        // CoUninitialize; a fixture member would be released after it.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The string store outlives a test, so it is emptied here and in TearDown. The texts go in
        // before a window opens, and the tests look controls up by them.
        multi_language_string_store::ClearForTesting();
        for (auto [id, text] : std::vector<std::pair<int, const wchar_t*>> {{108, L"Remote session"},
                                                                            {109, L"Chat"},
                                                                            {110, L"Release notes"},
                                                                            {117, L"Minimise"},
                                                                            {119, L"Close"},
                                                                            {140, L"Session log"},
                                                                            {141, L"Chat messages"},
                                                                            {142, L"Message to send"},
                                                                            {143, L"Pages"}})
            CPaintManagerUI::AddMultiLanguageString(id, text);
    }
    void TearDown() override
    {
        for (auto& w : windows_)
            if (w->GetHWND() != nullptr)
                CWindowWnd::DestroyAtOnce(*w);
        // Lets messages still queued run while the window objects exist; windows_ frees them
        // later, with the fixture.
        Pump(std::chrono::milliseconds(1));
        multi_language_string_store::ClearForTesting();
        CoUninitialize();
    }

    // The fixture keeps ownership and the caller gets a plain pointer, null when creation fails or
    // the window's init notification does not arrive. A window that fails half way is still in
    // windows_, so TearDown cleans it up.
    SkinWnd* Open(const wchar_t* skin, int cx, int cy)
    {
        windows_.push_back(std::make_unique<SkinWnd>(skin));
        SkinWnd* w = windows_.back().get();
        if (w->Create(nullptr, L"accessible test", WS_POPUP | WS_VISIBLE, 0, 0, 0, cx, cy) == nullptr)
            return nullptr;
        if (!PumpUntil([w] { return !w->Of(DUI_MSGTYPE_WINDOWINIT).empty(); }))
            return nullptr;
        return w;
    }

    // Gives an empty Accessible on failure, so callers check p before they use it. It takes any
    // window handle, which lets the last test ask a native edit directly.
    static Accessible Client(HWND hwnd)
    {
        IAccessible* a = nullptr;
        if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                              reinterpret_cast<void**>(&a))))
            return {};
        return Accessible(a);
    }

    std::vector<std::unique_ptr<SkinWnd>> windows_;
};

TEST_F(Win32AccessibleTest, ThePageOptionsAreAPageTabList)
{
    SkinWnd* w = Open(L"skin.xml", 100, 100);
    ASSERT_NE(w, nullptr);
    Accessible client = Client(*w);
    ASSERT_NE(client.p, nullptr);
    EXPECT_EQ(RoleOf(client.p), ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(NameOf(client.p), L"accessible test");

    Accessible list = Find(client.p, ROLE_SYSTEM_PAGETABLIST, L"Pages");
    ASSERT_NE(list.p, nullptr) << "no page tab list named Pages";
    std::vector<Accessible> tabs = ChildrenOf(list.p);
    std::vector<std::wstring> names;
    for (Accessible& tab : tabs) {
        EXPECT_EQ(RoleOf(tab.p), ROLE_SYSTEM_PAGETAB);
        names.push_back(NameOf(tab.p));
    }
    EXPECT_EQ(names, (std::vector<std::wstring> {L"Remote session", L"Chat", L"Release notes"}));
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_NE(StateOf(tabs[0].p) & STATE_SYSTEM_SELECTED, 0) << "the session page is selected";
    EXPECT_EQ(StateOf(tabs[1].p) & STATE_SYSTEM_SELECTED, 0);

    // The default action of a tab is the click.
    EXPECT_EQ(tabs[1]->accDoDefaultAction(Self()), S_OK);
    // Two tabs change state, but one notification is expected, from the tab that was clicked.
    ASSERT_EQ(w->Of(DUI_MSGTYPE_SELECTCHANGED).size(), 1u);
    EXPECT_EQ(w->Of(DUI_MSGTYPE_SELECTCHANGED)[0].sender, L"chat_box");
    // These are the objects fetched before the click, so they must report the control's present
    // state and not one stored when they were made.
    EXPECT_NE(StateOf(tabs[1].p) & STATE_SYSTEM_SELECTED, 0);
    EXPECT_EQ(StateOf(tabs[0].p) & STATE_SYSTEM_SELECTED, 0);
}

// The caption buttons are drawn with a symbol and named by what they do.
struct CaptionButtonName
{
    const char* name;
    const wchar_t* accessibleName;
    bool listed;
};

void PrintTo(const CaptionButtonName& row, std::ostream* out)
{
    *out << row.name;
}

// The base fixture has no parameter, so TEST_F can use it as well; WithParamInterface adds one
// here while set-up and helpers are shared.
class Win32CaptionButtonTest : public Win32AccessibleTest, public ::testing::WithParamInterface<CaptionButtonName>
{
};

TEST_P(Win32CaptionButtonTest, IsAButtonNamedByWhatItDoes)
{
    SkinWnd* w = Open(L"skin.xml", 100, 100);
    ASSERT_NE(w, nullptr);
    Accessible client = Client(*w);
    ASSERT_NE(client.p, nullptr);
    // One comparison serves both kinds of row: the named buttons must be found, and a button
    // called by its drawn symbol must not be.
    EXPECT_EQ(Find(client.p, ROLE_SYSTEM_PUSHBUTTON, GetParam().accessibleName).p != nullptr, GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Win32CaptionButtonTest,
    ::testing::Values(CaptionButtonName {.name = "minimise", .accessibleName = L"Minimise", .listed = true},
                      CaptionButtonName {.name = "close", .accessibleName = L"Close", .listed = true},
                      CaptionButtonName {
                          .name = "no button named by its symbol", .accessibleName = L"\x2715", .listed = false}),
    ByRowName());

TEST_F(Win32AccessibleTest, AHiddenControlIsNotListed)
{
    SkinWnd* w = Open(L"skin.xml", 100, 100);
    ASSERT_NE(w, nullptr);
    Accessible client = Client(*w);
    ASSERT_NE(client.p, nullptr);
    // Found first, so that its absence further down can be put down to the hiding and not to a
    // wrong name.
    ASSERT_NE(Find(client.p, ROLE_SYSTEM_STATICTEXT, L"Release notes").p, nullptr);
    CControlUI* tabs = w->pm.FindControl(L"main_option");
    const RECT before = tabs->GetPos();
    w->pm.FindControl(L"upd_log_page")->SetVisible(false);
    // The messages have to run before the tree and the positions are read again, so that a pending
    // layout is done.
    Pump();
    EXPECT_EQ(Find(client.p, ROLE_SYSTEM_STATICTEXT, L"Release notes").p, nullptr);
    // The header keeps its place: the hidden notes leave their area to the page windows (with
    // the notes as the frame's only flexible item, the header moved to the middle).
    const RECT after = tabs->GetPos();
    // RECT has neither an equality operator nor a printer; as vectors the four edges are compared
    // together and shown on failure.
    EXPECT_EQ(std::vector<LONG>({after.left, after.top, after.right, after.bottom}),
              std::vector<LONG>({before.left, before.top, before.right, before.bottom}));
}

struct NamedText
{
    const char* name;
    const wchar_t* skin;
    std::vector<std::wstring> texts; // the text controls' names, in the skin's order
};

class Win32AccessibleTextTest : public Win32AccessibleTest, public ::testing::WithParamInterface<NamedText>
{
};

TEST_P(Win32AccessibleTextTest, LogsAndEntriesAreTextNamedByTheSkin)
{
    SkinWnd* w = Open(GetParam().skin, 797, 565);
    ASSERT_NE(w, nullptr);
    Accessible client = Client(*w);
    ASSERT_NE(client.p, nullptr);
    for (const std::wstring& name : GetParam().texts) {
        Accessible text = Find(client.p, ROLE_SYSTEM_TEXT, name);
        ASSERT_NE(text.p, nullptr) << "no text named " << testing::PrintToString(name);
        // Being listed is not enough: the object must not be flagged invisible either.
        EXPECT_EQ(StateOf(text.p) & STATE_SYSTEM_INVISIBLE, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, Win32AccessibleTextTest,
                         ::testing::Values(NamedText {"session_page", L"remote_info.xml", {L"Session log"}},
                                           NamedText {
                                               "chat_page", L"chatbox.xml", {L"Chat messages", L"Message to send"}}),
                         [](const ::testing::TestParamInfo<NamedText>& row) { return std::string(row.param.name); });

TEST_F(Win32AccessibleTest, NamesFollowTheStringStore)
{
    SkinWnd* w = Open(L"remote_info.xml", 797, 565);
    ASSERT_NE(w, nullptr);
    Accessible client = Client(*w);
    ASSERT_NE(client.p, nullptr);
    // The text changes while the window is open and its client object already held. Nothing is
    // pumped or reopened before the search, so the new name has to come from the store at the time
    // of asking.
    CPaintManagerUI::AddMultiLanguageString(140, L"\x4F1A\x8BDD\x65E5\x5FD7"); // 会话日志
    EXPECT_NE(Find(client.p, ROLE_SYSTEM_TEXT, L"\x4F1A\x8BDD\x65E5\x5FD7").p, nullptr);
    EXPECT_EQ(Find(client.p, ROLE_SYSTEM_TEXT, L"Session log").p, nullptr);
}

// A client may hold a reference for as long as it likes, so objects of a control and of the window
// are both kept past DestroyAtOnce. Each must answer with RPC_E_DISCONNECTED instead of reaching
// for controls that are gone.
TEST_F(Win32AccessibleTest, AnObjectHeldAfterItsWindowIsGoneSaysSo)
{
    SkinWnd* w = Open(L"skin.xml", 100, 100);
    ASSERT_NE(w, nullptr);
    Accessible client = Client(*w);
    ASSERT_NE(client.p, nullptr);
    Accessible tab = Find(client.p, ROLE_SYSTEM_PAGETAB, L"Chat");
    ASSERT_NE(tab.p, nullptr);
    CWindowWnd::DestroyAtOnce(*w);
    Pump(std::chrono::milliseconds(1));
    BSTR name = nullptr;
    EXPECT_EQ(tab->get_accName(Self(), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(tab->accDoDefaultAction(Self()), RPC_E_DISCONNECTED);
    long count = -1;
    EXPECT_EQ(client->get_accChildCount(&count), RPC_E_DISCONNECTED);
}

// The native edits keep the system's own objects; the skin's name reaches them by dynamic
// annotation, which Windows keeps and Wine does not (its IAccPropServices is a stub).
TEST_F(Win32AccessibleTest, TheNativeEntryIsAnnotatedWithItsName)
{
    IAccPropServices* services = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                           reinterpret_cast<void**>(&services))));
    // A small window that is not shown serves as a trial: one annotation is set on it and cleared
    // again, which tells whether the system supports them before the real window is opened.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const HRESULT kept
        = services->SetHwndPropStr(probe, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, L"probe");
    services->ClearHwndProps(probe, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &PROPID_ACC_NAME, 1);
    services->Release();
    DestroyWindow(probe);
    // Only E_NOTIMPL skips the test; with another failure it goes on and the name check decides.
    // The skip returns from the function, so the service and the trial window are released before
    // it.
    if (kept == E_NOTIMPL)
        GTEST_SKIP() << "this system keeps no accessible annotations (Wine's IAccPropServices is a stub)";

    SkinWnd* w = Open(L"chatbox.xml", 797, 565);
    ASSERT_NE(w, nullptr);
    // The edit's own window handle is asked, not the skin window's, because the system's object
    // answers for the edit and the annotation must show there.
    HWND entry = w->pm.FindControl(L"msg_send")->GetPrivate()->native;
    ASSERT_NE(entry, nullptr);
    Accessible native = Client(entry);
    ASSERT_NE(native.p, nullptr);
    EXPECT_EQ(NameOf(native.p), L"Message to send");
}

} // namespace
