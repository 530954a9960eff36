// The keyboard between the captured editors and our widgets, and the editors' dialogs kept above the main window.
#include "windows/EditorHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The main window focused again this soon after the editor was given the
// keyboard back, this many times in a row: the window manager insists. Once
// may be the manager finishing the activation of our window (kwin's).
constexpr qint64 InsistingManagerMs = 250;
constexpr int InsistingManagerTakeBacks = 2;

} // namespace

// An editor's dialog is made transient for the main window, so that a window
// manager keeps it above the main window, and it gets the keyboard.
void EditorHost::OnTransientAppeared(quintptr dialog, quintptr owner)
{
    if (!SubWindowOf(owner) || !pane_)
        return;
    x11_.SetTransientFor(dialog, pane_->window()->winId());
    x11_.ActivateWhenMapped(dialog);
}

void EditorHost::FocusEditor(quintptr hWnd, std::optional<InputModel> input)
{
    if (!x11_.EditorsMayHoldTheKeyboard())
        return;
    if (input)
        x11_.GiveFocus(hWnd, *input);
    else
        x11_.GiveFocus(hWnd);
    editorHasFocus_ = true;
}

// The main window itself got the keyboard while an editor had it: from a window
// manager that focuses the window clicked in (a moment after our own hand-over),
// or back from an editor's dialog or another program. The editor keeps it; a
// click on our widgets takes it, as ever, after this. A manager that takes the
// keyboard back from every window it did not activate itself (weston's) is not
// fought: keys then reach the editor while the pointer is over it.
void EditorHost::OnMainWindowFocused()
{
    if (!editorHasFocus_ || !pane_)
        return;
    const bool takenBackAtOnce = handedBack_.isValid() && !handedBack_.hasExpired(InsistingManagerMs);
    quickTakeBacks_ = takenBackAtOnce ? quickTakeBacks_ + 1 : 0;
    if (quickTakeBacks_ >= InsistingManagerTakeBacks) {
        editorHasFocus_ = false;
        quickTakeBacks_ = 0;
        return;
    }
    if (const quintptr hWnd = CapturedIn(pane_->activeSubWindow())) {
        FocusEditor(hWnd);
        handedBack_.start();
    }
}

// A click on our widgets takes the keyboard from a captured editor. A window
// manager that handed the main window the keyboard back as the editor got it
// (mutter's, kwin's) may still have left it with the editor: where it is is
// asked, not assumed.
void EditorHost::TakeKeyboardFromEditors(quintptr ownWindow)
{
    if (!editorHasFocus_ && (captured_.isEmpty() || x11_.FocusedWindow() == ownWindow))
        return;
    editorHasFocus_ = false;
    x11_.SetInputFocus(ownWindow);
}

void EditorHost::OnClickedInside(quintptr frame)
{
    for (auto it = captured_.cbegin(); it != captured_.cend(); ++it) {
        if (it->frame != frame || !it->sub)
            continue;
        pane_->setActiveSubWindow(it->sub);
        FocusEditor(it.key());
        return;
    }
}
