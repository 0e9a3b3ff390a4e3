/* Prints a fingerprint of the pointer's current shape (size, hot spot and a checksum of its
 * pixels), read through the XFixes extension: two shapes compare equal exactly when they
 * look the same. */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "cursor_probe: cannot open the display\n");
    return 2;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == NULL) {
    fprintf(stderr, "cursor_probe: no cursor image\n");
    XCloseDisplay(display);
    return 2;
  }
  unsigned long sum = 0;
  for (int i = 0; i < image->width * image->height; ++i) {
    sum = sum * 31u + (unsigned long)(image->pixels[i] & 0xFFFFFFFFu);
  }
  printf("%dx%d+%d+%d:%lx\n", image->width, image->height, image->xhot, image->yhot, sum);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
