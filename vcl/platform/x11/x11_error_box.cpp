#include "vcl/platform/x11/x11_error_box.h"

#include "vcl/platform/x11/x11_native.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::platform {

namespace {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kWrapWidth = 420;  // about 60 characters: a line the eye follows without effort
constexpr int kButtonMinWidth = 88;
constexpr int kButtonPadding = 8;

// The font set takes its character sets from LC_CTYPE when it is made, and Czech needs a UTF-8
// one, while the program itself runs in the "C" locale. The user's own locale first, when it is
// UTF-8; the original is back when the box closes.
class Utf8Characters {
 public:
  Utf8Characters() {
    if (const char* current = std::setlocale(LC_CTYPE, nullptr)) saved_ = current;
    for (const char* name : {"", "C.UTF-8", "en_US.UTF-8"}) {
      if (std::setlocale(LC_CTYPE, name) != nullptr && IsUtf8() && XSupportsLocale()) return;
    }
    Restore();
  }
  ~Utf8Characters() { Restore(); }
  Utf8Characters(const Utf8Characters&) = delete;
  Utf8Characters& operator=(const Utf8Characters&) = delete;

 private:
  static bool IsUtf8() {
    const std::string_view set = nl_langinfo(CODESET);
    return set == "UTF-8" || set == "utf8";
  }
  void Restore() {
    if (!saved_.empty()) std::setlocale(LC_CTYPE, saved_.c_str());
  }
  std::string saved_;
};

// Text through a font set (any character the server has a font for), or, on a server that
// makes none, through its built-in "fixed" with every character beyond ASCII shown as '?'.
class BoxText {
 public:
  explicit BoxText(Display* display) : display_(display) {
    // Scalable sans serif first (Type 1 fonts, as Debian's X servers have them), then the
    // bitmap fonts every server has.
    static constexpr const char* kFonts =
        "-*-nimbus sans l-regular-r-normal--15-*-*-*-p-*-*-*,"
        "-*-helvetica-medium-r-normal--14-*-*-*-p-*-*-*,"
        "-*-dejavu sans-medium-r-normal--14-*-*-*-p-*-*-*,"
        "-misc-fixed-medium-r-normal--13-*-*-*-*-*-*-*,"
        "-*-*-medium-r-normal--14-*-*-*-*-*-*-*,"
        "fixed,*";
    char** missing = nullptr;
    int missingCount = 0;
    char* drawnInstead = nullptr;
    set_ = XCreateFontSet(display, kFonts, &missing, &missingCount, &drawnInstead);
    if (missing != nullptr) XFreeStringList(missing);
    if (set_ != nullptr) {
      const XRectangle& extent = XExtentsOfFontSet(set_)->max_logical_extent;
      ascent_ = -extent.y;
      height_ = extent.height;
      return;
    }
    font_ = XLoadQueryFont(display, "fixed");
    if (font_ != nullptr) {
      ascent_ = font_->ascent;
      height_ = font_->ascent + font_->descent;
    }
  }
  ~BoxText() {
    if (set_ != nullptr) XFreeFontSet(display_, set_);
    if (font_ != nullptr) XFreeFont(display_, font_);
  }
  BoxText(const BoxText&) = delete;
  BoxText& operator=(const BoxText&) = delete;

  bool Usable() const { return set_ != nullptr || font_ != nullptr; }
  // The connection is gone: nothing can be freed through it any more.
  void Abandon() {
    set_ = nullptr;
    font_ = nullptr;
  }
  int Ascent() const { return ascent_; }
  int Height() const { return height_; }

  int Width(std::string_view text) const {
    if (set_ != nullptr) {
      return Xutf8TextEscapement(set_, text.data(), static_cast<int>(text.size()));
    }
    const std::string plain = Plain(text);
    return XTextWidth(font_, plain.data(), static_cast<int>(plain.size()));
  }

  void Draw(Drawable target, GC gc, int x, int baseline, std::string_view text) const {
    if (set_ != nullptr) {
      Xutf8DrawString(display_, target, set_, gc, x, baseline, text.data(),
                      static_cast<int>(text.size()));
      return;
    }
    const std::string plain = Plain(text);
    XSetFont(display_, gc, font_->fid);
    XDrawString(display_, target, gc, x, baseline, plain.data(), static_cast<int>(plain.size()));
  }

 private:
  static std::string Plain(std::string_view text) {
    std::string plain;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        plain += c;
      } else if (byte >= 0xC0) {
        plain += '?';  // a character's first byte; the ones that follow it show nothing
      }
    }
    return plain;
  }

  Display* display_;
  XFontSet set_ = nullptr;
  XFontStruct* font_ = nullptr;
  int ascent_ = 0;
  int height_ = 0;
};

// The length of the UTF-8 character that starts at text[0].
std::size_t CharacterLength(std::string_view text) {
  std::size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

// Lines no wider than `width`: the message's own line breaks kept, words moved whole to the next
// line, and a word wider than a line (a path, say) broken between its characters.
std::vector<std::string> Wrap(const std::string& message, const BoxText& text, int width) {
  std::vector<std::string> lines;
  std::string_view rest = message;
  while (true) {
    const std::size_t end = rest.find('\n');
    std::string_view paragraph = rest.substr(0, end);
    std::string line;
    while (!paragraph.empty()) {
      const std::size_t space = paragraph.find(' ');
      std::string_view word = paragraph.substr(0, space);
      paragraph =
          space == std::string_view::npos ? std::string_view{} : paragraph.substr(space + 1);
      const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (text.Width(joined) <= width) {
        line = joined;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      line.clear();
      while (text.Width(word) > width) {
        std::size_t fits = CharacterLength(word);  // at least one character a line
        while (fits < word.size() &&
               text.Width(word.substr(0, fits + CharacterLength(word.substr(fits)))) <= width) {
          fits += CharacterLength(word.substr(fits));
        }
        lines.emplace_back(word.substr(0, fits));
        word.remove_prefix(fits);
      }
      line = word;
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// Pixel values for 24-bit colours, from the screen's own colour map: on a colour-mapped 8-bit
// screen a packed RGB value is an arbitrary cell (black on black, as other boxes show), and on
// a 30-bit one it is the wrong colour. Where the map is full, black or white stands in.
unsigned long Colour(Display* display, Colormap map, unsigned rgb, bool light) {
  XColor colour{};
  colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
  colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(display, map, &colour) != 0) return colour.pixel;
  const int screen = DefaultScreen(display);
  return light ? WhitePixel(display, screen) : BlackPixel(display, screen);
}

struct Palette {
  unsigned long face;
  unsigned long text;
  unsigned long buttonFace;
  unsigned long buttonPressed;
  unsigned long buttonEdge;
  unsigned long iconRed;
  unsigned long iconCross;
};

struct Layout {
  int width = 0;
  int height = 0;
  int textLeft = 0;
  int textTop = 0;
  int iconTop = 0;
  XRectangle button{};
};

Layout Arrange(const std::vector<std::string>& lines, const BoxText& text, int buttonTextWidth) {
  Layout layout;
  int widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, text.Width(line));
  const int textHeight = static_cast<int>(lines.size()) * text.Height();
  const int body = std::max(kIconSize, textHeight);
  layout.textLeft = kMargin + kIconSize + kIconGap;
  // A single line sits level with the icon's middle; more begin at its top.
  layout.textTop = kMargin + (body - textHeight) / 2;
  layout.iconTop = kMargin + (body - kIconSize) / 2;
  const int buttonWidth = std::max(kButtonMinWidth, buttonTextWidth + 4 * kButtonPadding);
  const int buttonHeight = text.Height() + 2 * kButtonPadding;
  layout.width = std::max(layout.textLeft + widest + kMargin, buttonWidth + 2 * kMargin);
  layout.width = std::max(layout.width, 260);
  layout.height = kMargin + body + kMargin + buttonHeight + kMargin;
  layout.button = {static_cast<short>(layout.width - kMargin - buttonWidth),
                   static_cast<short>(layout.height - kMargin - buttonHeight),
                   static_cast<unsigned short>(buttonWidth),
                   static_cast<unsigned short>(buttonHeight)};
  return layout;
}

void DrawIcon(Display* display, Window window, GC gc, const Palette& palette, int left, int top) {
  XSetForeground(display, gc, palette.iconRed);
  XFillArc(display, window, gc, left, top, kIconSize, kIconSize, 0, 360 * 64);
  XSetForeground(display, gc, palette.iconCross);
  XSetLineAttributes(display, gc, 3, LineSolid, CapRound, JoinRound);
  const int near = 10;
  const int far = kIconSize - 1 - near;
  XDrawLine(display, window, gc, left + near, top + near, left + far, top + far);
  XDrawLine(display, window, gc, left + far, top + near, left + near, top + far);
  XSetLineAttributes(display, gc, 0, LineSolid, CapButt, JoinMiter);
}

struct Box {
  Display* display;
  Window window;
  GC gc;
  const Palette& palette;
  const BoxText& text;
  const Layout& layout;
  const std::vector<std::string>& lines;
  bool pressed = false;

  void Paint() const {
    XSetForeground(display, gc, palette.face);
    XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(layout.width),
                   static_cast<unsigned>(layout.height));
    DrawIcon(display, window, gc, palette, kMargin, layout.iconTop);
    XSetForeground(display, gc, palette.text);
    int baseline = layout.textTop + text.Ascent();
    for (const std::string& line : lines) {
      text.Draw(window, gc, layout.textLeft, baseline, line);
      baseline += text.Height();
    }
    const XRectangle& b = layout.button;
    XSetForeground(display, gc, pressed ? palette.buttonPressed : palette.buttonFace);
    XFillRectangle(display, window, gc, b.x, b.y, b.width, b.height);
    XSetForeground(display, gc, palette.buttonEdge);
    XDrawRectangle(display, window, gc, b.x, b.y, b.width - 1U, b.height - 1U);
    // The dotted frame of the default button: Enter answers it.
    XSetLineAttributes(display, gc, 0, LineOnOffDash, CapButt, JoinMiter);
    const std::array<char, 2> dots{1, 1};
    XSetDashes(display, gc, 0, dots.data(), dots.size());
    XDrawRectangle(display, window, gc, b.x + 3, b.y + 3, b.width - 7U, b.height - 7U);
    XSetLineAttributes(display, gc, 0, LineSolid, CapButt, JoinMiter);
    XSetForeground(display, gc, palette.text);
    const int shift = pressed ? 1 : 0;
    text.Draw(window, gc, b.x + (b.width - text.Width("OK")) / 2 + shift,
              b.y + kButtonPadding + text.Ascent() + shift, "OK");
    XFlush(display);
  }

  bool OnButton(int x, int y) const {
    const XRectangle& b = layout.button;
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
  }
};

int IgnoreErrors(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;  // a focus request that raced the window manager: the box works without it
}

// A box whose server went away has nobody left to answer it: it returns instead of ending the
// process (which only happens once Xlib's process-wide handler lets it).
void OnConnectionLost(Display* /*display*/, void* lost) {
  *static_cast<volatile bool*>(lost) = true;
}

void SetProperty(Display* display, Window window, const char* name, Atom type, int format,
                 const void* data, int count) {
  XChangeProperty(display, window, XInternAtom(display, name, False), type, format, PropModeReplace,
                  static_cast<const unsigned char*>(data), count);
}

void DescribeWindow(Display* display, Window window, const std::string& title, const Layout& layout,
                    int x, int y) {
  XSizeHints size{};
  size.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
  size.x = x;
  size.y = y;
  size.width = size.min_width = size.max_width = layout.width;
  size.height = size.min_height = size.max_height = layout.height;
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  std::string name = "tarvelio";
  std::string className = "Tarvelio";
  XClassHint kind{name.data(), className.data()};
  Xutf8SetWMProperties(display, window, title.c_str(), title.c_str(), nullptr, 0, &size, &wm,
                       &kind);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  SetProperty(display, window, "_NET_WM_NAME", utf8, 8, title.data(),
              static_cast<int>(title.size()));
  SetProperty(display, window, "_NET_WM_ICON_NAME", utf8, 8, title.data(),
              static_cast<int>(title.size()));
  const long pid = getpid();
  SetProperty(display, window, "_NET_WM_PID", XA_CARDINAL, 32, &pid, 1);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  SetProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, 32, &dialog, 1);
  // Above the program's own full-screen window, which a window manager keeps above others.
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  SetProperty(display, window, "_NET_WM_STATE", XA_ATOM, 32, &above, 1);
  Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &close, 1);
}

// Runs the box until it is answered or its window or connection is gone.
void Answer(Box& box, const volatile bool& lost) {
  Display* display = box.display;
  const Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  bool focused = false;
  while (!lost) {
    XEvent event;
    XNextEvent(display, &event);
    if (lost) return;
    switch (event.type) {
      case MapNotify:
        if (!focused) XSetInputFocus(display, box.window, RevertToParent, CurrentTime);
        focused = true;
        break;
      case Expose:
        if (event.xexpose.count == 0) box.Paint();
        break;
      case KeyPress: {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) return;
        break;
      }
      case ButtonPress:
        if (event.xbutton.button == Button1 && box.OnButton(event.xbutton.x, event.xbutton.y)) {
          box.pressed = true;
          box.Paint();
        }
        break;
      case ButtonRelease:
        if (event.xbutton.button != Button1 || !box.pressed) break;
        box.pressed = false;
        if (box.OnButton(event.xbutton.x, event.xbutton.y)) return;
        box.Paint();
        break;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == close) return;
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == box.window) return;
        break;
      default:
        break;
    }
  }
}

}  // namespace

namespace x11 {

bool ShowErrorBox(const std::string& title, const std::string& message) {
  const Utf8Characters characters;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  volatile bool lost = false;
  XSetIOErrorExitHandler(display, OnConnectionLost, const_cast<bool*>(&lost));
  const XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
  {
    BoxText text(display);
    if (!text.Usable()) {
      XSetErrorHandler(previous);
      XCloseDisplay(display);
      return false;
    }
    const int screen = DefaultScreen(display);
    const Colormap map = DefaultColormap(display, screen);
    const Palette palette{
        Colour(display, map, 0xF0F0F0, true),  Colour(display, map, 0x000000, false),
        Colour(display, map, 0xE1E1E1, true),  Colour(display, map, 0xCCE4F7, true),
        Colour(display, map, 0x707070, false), Colour(display, map, 0xD83B32, false),
        Colour(display, map, 0xFFFFFF, true),
    };
    const std::vector<std::string> lines = Wrap(message, text, kWrapWidth);
    const Layout layout = Arrange(lines, text, text.Width("OK"));
    const int x = std::max(0, (DisplayWidth(display, screen) - layout.width) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - layout.height) / 2);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = palette.face;
    attributes.border_pixel = palette.text;
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), x, y, static_cast<unsigned>(layout.width),
        static_cast<unsigned>(layout.height), 1, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    DescribeWindow(display, window, title, layout, x, y);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XMapRaised(display, window);
    Box box{display, window, gc, palette, text, layout, lines};
    Answer(box, lost);
    if (lost) {
      text.Abandon();
    } else {
      XFreeGC(display, gc);
      XDestroyWindow(display, window);
    }
  }
  XSetErrorHandler(previous);
  // After a lost connection Xlib's state for it is unusable; what it holds stays with the
  // process.
  if (!lost) XCloseDisplay(display);
  return true;
}

}  // namespace x11
}  // namespace vcl::platform
