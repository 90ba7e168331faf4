#pragma once
// CRichEditUI: a text box with coloured runs (class "RichEdit"), used as an append-only log.
//
// The text and its runs are kept in the control under its own lock; every operation here may be
// called from any thread while the window lives and never waits for the UI thread. The widget
// follows on the UI thread; appends at the end are rendered in batches, so that an append costs
// the same on the 100,000th line as on the 100th. Positions count characters; a line feed (and
// a carriage return + line feed pair) is one character. Editing by the user (readonly="false")
// replaces the text without runs.

#include "toolkit/controls/control_ui.h"
#include "toolkit/rich_edit_formats.h"

struct RichEditModel;

class CRichEditUI : public CControlUI
{
public:
    CRichEditUI();
    ~CRichEditUI() override;

    LPCTSTR GetClass() const override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    CDuiString GetText() const override;
    void SetText(LPCTSTR pstrText) override;

    long GetTextLength(DWORD dwFlags = GTL_DEFAULT) const;
    // Selection [nStartChar, nEndChar); -1 as end selects to the end, a start of -1 removes the
    // selection (caret at the end). Positions are clamped to the text.
    void SetSel(long nStartChar, long nEndChar);
    void GetSel(long& nStartChar, long& nEndChar) const;
    // Replaces the selection with the text; the caret follows it. Undo is not kept either way.
    void ReplaceSel(LPCTSTR lpszNewText, bool bCanUndo = false);
    // Colour, underline and link of the selected characters (the mask bits in rich_edit_formats.h).
    bool SetSelectionCharFormat(CHARFORMAT2W& cf);
    // The format of the character at nPos (for inspection).
    bool GetCharFormatAt(long nPos, CHARFORMAT2W& cf) const;
    // Start indent of the paragraphs the selection touches.
    bool SetParaFormat(PARAFORMAT2& pf);
    // Scrolls so that the end of the text is visible.
    void EndDown();
    // Scrolls so that the line holding character nPos is visible (clamped to the text); the
    // selection stays.
    void ShowPosition(long nPos);

    void SetReadOnly(bool bReadOnly);
    bool IsReadOnly() const;
    void SetWantReturn(bool bWantReturn);

    // Renders what is still pending; UI thread (tests, benchmarks).
    void FlushToWidget();

    // Toolkit internal: the text model that the backend renders and feeds the user's edits into.
    RichEditModel& Model() const;

private:
    // Backend; any thread: the widget renders what the model has pending, soon, on the UI thread.
    void ScheduleRender();
    std::unique_ptr<RichEditModel> model_;
};
