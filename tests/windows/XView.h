#pragma once

#include <QPoint>
#include <QtGlobal>

typedef struct _XDisplay Display;

// The test's own look at the X server, as a user would see it.
class XView
{
public:
    XView();
    ~XView();
    XView(const XView &) = delete;
    XView &operator=(const XView &) = delete;

    bool IsMapped(quintptr window) const;
    QPoint RootPosition(quintptr window) const;
    // True while a window manager holds a small probe window of ours in its frame.
    bool WindowManagerIsManaging() const;
    // A small top-level window of the test's own, and its end.
    quintptr CreateWindow() const;
    void DestroyWindow(quintptr window) const;
    // Sends a key press to whichever window has the keyboard focus.
    void PressKeyOnFocus(const char *keysym) const;

    // Input through the X server's own input path (XTEST), as a user's hands
    // give it: grabs, focus and the window under the pointer all take part.
    // False when the test was built without XTEST or the server lacks it.
    bool CanFakeInput() const;
    void MovePointer(QPoint rootPos) const;
    void PressButton() const;
    void ReleaseButton() const;
    void Click(QPoint rootPos) const;
    void TypeKey(const char *keysym) const;

private:
    Display *display_;
    mutable unsigned long probe_ = 0;
};
