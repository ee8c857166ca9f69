/* Test helper: stands where a window manager would and prints the id of every window that
 * asks to be minimised (WM_CHANGE_STATE IconicState sent to the root window), one a line,
 * until killed. Xvfb has no window manager, so nothing else would see the request.
 *   x_iconify_requests */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

int main(void) {
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "x_iconify_requests: cannot open display\n");
    return 1;
  }
  Atom change_state = XInternAtom(dpy, "WM_CHANGE_STATE", False);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == ClientMessage && ev.xclient.message_type == change_state && ev.xclient.data.l[0] == IconicState) {
      printf("0x%lx\n", (unsigned long)ev.xclient.window);
      fflush(stdout);
    }
  }
}
