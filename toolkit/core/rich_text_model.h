#pragma once
// The text of a rich-edit control with its formatted runs, kept apart from any widget so that
// every backend's CRichEditUI shares it: the control's operations (the "any thread" section of
// RichEditModel) change the model under its lock and record what the widget still has to show
// (pending operations, or a full reset); the backend takes that (TakePending) and renders it on
// the UI thread.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/rich_edit_formats.h"

namespace toolkit {

struct RichFormat
{
    COLORREF color = 0;
    bool autoColor = true;
    bool underline = false;
    bool link = false;
    bool bold = false;
    bool operator==(const RichFormat&) const = default;
};

struct RichRun
{
    long start;
    long length;
    RichFormat format;
};

enum class OpKind { kAppend, kPara };

struct RenderOp
{
    OpKind kind;
    long start;
    long end;
    std::wstring text;
    RichFormat format;
    long indent = 0;
};

// The text with every carriage return (alone or before a line feed) made one line feed.
std::wstring Normalise(const wchar_t* text);
// f with the parts of cf that its mask names.
RichFormat Apply(RichFormat f, const CHARFORMAT2W& cf);

// What the widget has to draw, taken from the model in one piece.
struct RenderBatch
{
    bool reset = false; // draw text with runs from scratch, then the paragraph operations
    bool scrollToEnd = false;
    long showPos = -1; // when >= 0: scroll so that the line holding this character is in view
    std::wstring text; // when reset
    std::vector<RichRun> runs; // when reset
    std::vector<RenderOp> ops; // appends to draw at the end, paragraph formats (not appends when reset)
};

} // namespace toolkit

struct RichEditModel
{
    mutable std::mutex mutex;
    std::wstring text;
    std::vector<toolkit::RichRun> runs; // in order, contiguous, covering the whole text
    long selStart = 0;
    long selEnd = 0;
    std::vector<toolkit::RenderOp> pending;
    bool resetWidget = false;
    bool scrollToEnd = false;
    long showPos = -1;
    bool flushScheduled = false;
    bool readOnly = true;
    bool wantReturn = true;
    bool vscroll = true;
    bool rendering = false; // UI thread: the widget is changed by a flush, not by the user

    // Any thread: the rich edit's operations; each takes the lock. Positions are clamped to the
    // text; a selection start of -1 puts the caret at the end, an end of -1 selects to the end.
    std::wstring Text() const;
    long TextLength() const;
    void SetText(const wchar_t* newText); // the new text in the default format, caret at the end
    void SetSelection(long start, long end);
    void Selection(long& start, long& end) const;
    // Replaces the selection with newText in the format before it; the caret follows the text.
    void ReplaceSelection(const wchar_t* newText);
    // false when the selection is empty (nothing changed).
    bool FormatSelection(const CHARFORMAT2W& cf);
    // The format of the character at pos; false when pos is outside the text.
    bool FormatAt(long pos, CHARFORMAT2W& cf) const;
    // Start indent (twips) of the paragraphs the selection touches.
    void IndentSelection(long indent);
    void RequestScrollToEnd();
    // The next render scrolls so that the line holding character pos is in view.
    void RequestShow(long pos);
    // The widget's text after the user edited it: plain text without runs, caret at the end.
    void TakeUserText(const std::wstring& userText);
    // UI thread: what the widget still has to draw; the model then has nothing pending.
    toolkit::RenderBatch TakePending();
    // Any thread: marks a render as asked for; false when one is asked for already.
    bool ScheduleRender();

    // The lock held: the model's own steps.
    long Length() const { return static_cast<long>(text.size()); }

    // Index of the run holding position pos (pos < Length()).
    size_t RunAt(long pos) const
    {
        auto it = std::upper_bound(runs.begin(), runs.end(), pos,
                                   [](long p, const toolkit::RichRun& r) { return p < r.start; });
        return static_cast<size_t>(std::max<std::ptrdiff_t>(0, (it - runs.begin()) - 1));
    }

    toolkit::RichFormat FormatBefore(long pos) const
    {
        if (runs.empty())
            return toolkit::RichFormat();
        if (pos <= 0)
            return runs.front().format;
        return runs[RunAt(pos - 1)].format;
    }

    // Splits so that a run starts at pos (0 < pos < Length()).
    void SplitAt(long pos)
    {
        if (pos <= 0 || pos >= Length())
            return;
        size_t i = RunAt(pos);
        toolkit::RichRun& r = runs[i];
        if (r.start == pos)
            return;
        toolkit::RichRun tail {pos, r.start + r.length - pos, r.format};
        r.length = pos - r.start;
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    }

    void MergeAround(size_t i)
    {
        if (i + 1 < runs.size() && runs[i].format == runs[i + 1].format) {
            runs[i].length += runs[i + 1].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        if (i > 0 && i < runs.size() && runs[i - 1].format == runs[i].format) {
            runs[i - 1].length += runs[i].length;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    void Replace(long a, long b, const std::wstring& t, const toolkit::RichFormat& format)
    {
        const long removed = b - a;
        const long added = static_cast<long>(t.size());
        if (a == Length() && removed == 0) {
            text += t;
            if (added > 0) {
                if (!runs.empty() && runs.back().format == format)
                    runs.back().length += added;
                else
                    runs.push_back({a, added, format});
            }
            return;
        }
        text.replace(static_cast<size_t>(a), static_cast<size_t>(removed), t);
        // Rebuild the runs around the change; edits inside the text are rare (user editing).
        std::vector<toolkit::RichRun> out;
        for (const toolkit::RichRun& r : runs) {
            const long rs = r.start;
            const long re = r.start + r.length;
            if (re <= a) {
                out.push_back(r);
            } else if (rs >= b) {
                out.push_back({rs - removed + added, r.length, r.format});
            } else {
                if (rs < a)
                    out.push_back({rs, a - rs, r.format});
                if (re > b)
                    out.push_back({b - removed + added, re - b, r.format});
            }
        }
        if (added > 0)
            out.push_back({a, added, format});
        std::sort(out.begin(), out.end(),
                  [](const toolkit::RichRun& x, const toolkit::RichRun& y) { return x.start < y.start; });
        runs.clear();
        for (const toolkit::RichRun& r : out) {
            if (r.length <= 0)
                continue;
            if (!runs.empty() && runs.back().format == r.format)
                runs.back().length += r.length;
            else
                runs.push_back(r);
        }
    }

    // After FormatRange(a, b, cf): records what the widget still has to draw. A range within the
    // append still pending at the end (the usual log append: text, then its colour) is drawn in
    // its new format by splitting that append; only a range the widget shows already makes it
    // redraw everything from the model. Without this, two appends between two flushes redrew the
    // whole document at the second flush, a cost that grows with the document.
    void RecordFormat(long a, long b, const CHARFORMAT2W& cf)
    {
        if (resetWidget || a >= b)
            return;
        toolkit::RenderOp* last = pending.empty() ? nullptr : &pending.back();
        if (last == nullptr || last->kind != toolkit::OpKind::kAppend || a < last->start || b > last->end) {
            resetWidget = true;
            return;
        }
        const toolkit::RichFormat changed = toolkit::Apply(last->format, cf);
        if (changed == last->format)
            return;
        toolkit::RenderOp whole = std::move(*last);
        pending.pop_back();
        auto piece = [&whole](long from, long to, const toolkit::RichFormat& format) {
            toolkit::RenderOp op {
                toolkit::OpKind::kAppend, from, to,
                whole.text.substr(static_cast<size_t>(from - whole.start), static_cast<size_t>(to - from)), format};
            return op;
        };
        if (a > whole.start)
            pending.push_back(piece(whole.start, a, whole.format));
        toolkit::RenderOp middle = piece(a, b, changed);
        toolkit::RenderOp* before = pending.empty() ? nullptr : &pending.back();
        if (before != nullptr && before->kind == toolkit::OpKind::kAppend && before->end == a
            && before->format == changed) {
            before->text += middle.text;
            before->end = b;
        } else {
            pending.push_back(std::move(middle));
        }
        if (b < whole.end)
            pending.push_back(piece(b, whole.end, whole.format));
    }

    void FormatRange(long a, long b, const CHARFORMAT2W& cf)
    {
        if (a >= b)
            return;
        SplitAt(a);
        SplitAt(b);
        size_t i = RunAt(a);
        size_t first = i;
        for (; i < runs.size() && runs[i].start < b; ++i)
            runs[i].format = toolkit::Apply(runs[i].format, cf);
        // Merge neighbours with equal formats, back to front.
        size_t last = std::min(i, runs.size() - 1);
        for (size_t j = last + 1; j-- > first;)
            MergeAround(j);
    }
};
