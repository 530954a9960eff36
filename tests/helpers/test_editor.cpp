// A tiny X11 "editor" for the capture tests. It maps top-level windows after a
// delay and reports what happens to it, one line at a time, into a file:
//   arg <word>        each argument after the options
//   map <id> <ns>     an unowned top-level window mapped (steady clock, ns)
//   transient <id>    a window with WM_TRANSIENT_FOR mapped
//   override <id>     an override-redirect window mapped
//   key <keysym>      a key pressed in one of its windows
//   press <button>    a mouse button pressed in one of its windows
//   release <button>  a mouse button released (where the press was ours)
//   close <id>        a WM_DELETE_WINDOW request received
// Options: --report FILE, --delay MS (before the first window), --windows N,
// --gap MS (between windows), --transient, --override, --fork (a child maps the
// windows; the parent ends soon after), --ignore-close, --size WxH, --no-mouse
// (its windows take no button events, so these go on to the window's parent).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Options
{
    std::string report;
    int delayMs = 0;
    int windows = 1;
    int gapMs = 50;
    bool transient = false;
    bool overrideRedirect = false;
    bool fork = false;
    bool ignoreClose = false;
    bool noMouse = false;
    int width = 320;
    int height = 200;
    std::vector<std::string> words;
};

FILE *g_report = nullptr;

void Report(const std::string &line)
{
    if (!g_report)
        return;
    std::fprintf(g_report, "%s\n", line.c_str());
    std::fflush(g_report);
}

Options Parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--report") o.report = next();
        else if (a == "--delay") o.delayMs = std::atoi(next().c_str());
        else if (a == "--windows") o.windows = std::atoi(next().c_str());
        else if (a == "--gap") o.gapMs = std::atoi(next().c_str());
        else if (a == "--transient") o.transient = true;
        else if (a == "--override") o.overrideRedirect = true;
        else if (a == "--fork") o.fork = true;
        else if (a == "--ignore-close") o.ignoreClose = true;
        else if (a == "--no-mouse") o.noMouse = true;
        else if (a == "--size") std::sscanf(next().c_str(), "%dx%d", &o.width, &o.height);
        else o.words.push_back(a);
    }
    return o;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

long long SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Editor
{
public:
    explicit Editor(Display *d) : d_(d)
    {
        protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
        deleteWindow_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
        pidAtom_ = XInternAtom(d_, "_NET_WM_PID", False);
    }

    Window Create(const Options &o, bool overrideRedirect, const char *title)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = overrideRedirect;
        attributes.background_pixel = WhitePixel(d_, DefaultScreen(d_));
        attributes.event_mask = KeyPressMask | StructureNotifyMask | FocusChangeMask | ExposureMask;
        if (!o.noMouse)
            attributes.event_mask |= ButtonPressMask | ButtonReleaseMask;
        const Window w = XCreateWindow(d_, DefaultRootWindow(d_), 40, 40, o.width, o.height, 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XStoreName(d_, w, title);
        XSetWMProtocols(d_, w, &deleteWindow_, 1);
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(d_, w, pidAtom_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(d_, w, &hints);
        ++live_;
        return w;
    }

    void Map(Window w, const char *kind)
    {
        XMapWindow(d_, w);
        XFlush(d_);
        Report(std::string(kind) + " " + std::to_string(w) + " " + std::to_string(SteadyNs()));
    }

    int Run(bool ignoreClose)
    {
        while (live_ > 0) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == Expose) {
                // A black square in the corner shows that what the editor draws reaches the screen.
                XFillRectangle(d_, e.xexpose.window, DefaultGC(d_, DefaultScreen(d_)), 10, 10, 40, 40);
            } else if (e.type == KeyPress) {
                char text[8];
                KeySym sym = NoSymbol;
                XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                const char *name = XKeysymToString(sym);
                Report(std::string("key ") + (name ? name : "?"));
            } else if (e.type == ButtonPress || e.type == ButtonRelease) {
                Report((e.type == ButtonPress ? "press " : "release ") + std::to_string(e.xbutton.button));
            } else if (e.type == ClientMessage && e.xclient.message_type == protocols_
                       && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow_) {
                Report("close " + std::to_string(e.xclient.window));
                if (!ignoreClose)
                    XDestroyWindow(d_, e.xclient.window);
            } else if (e.type == DestroyNotify) {
                --live_;
            }
        }
        return 0;
    }

private:
    Display *d_;
    Atom protocols_, deleteWindow_, pidAtom_;
    int live_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const Options o = Parse(argc, argv);
    if (!o.report.empty())
        g_report = std::fopen(o.report.c_str(), "a");
    for (const std::string &w : o.words)
        Report("arg " + w);
    if (o.fork) {
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child > 0) {
            // The parent ends while the child is still starting: its windows
            // must be found through the child alone.
            SleepMs(o.delayMs / 2);
            return 0;
        }
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    Editor editor(d);
    SleepMs(o.delayMs);
    if (o.overrideRedirect)
        editor.Map(editor.Create(o, true, "override"), "override");
    Window first = 0;
    for (int i = 0; i < o.windows; ++i) {
        if (i > 0)
            SleepMs(o.gapMs);
        const std::string title = "test editor " + std::to_string(i + 1);
        const Window w = editor.Create(o, false, title.c_str());
        if (!first)
            first = w;
        editor.Map(w, "map");
    }
    if (o.transient && first) {
        const Window w = editor.Create(o, false, "transient");
        XSetTransientForHint(d, w, first);
        editor.Map(w, "transient");
    }
    return editor.Run(o.ignoreClose);
}
