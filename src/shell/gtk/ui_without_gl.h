#pragma once
// Keeps the GL driver out of the program's own process. The page is drawn by its web
// process without GPU compositing and reaches the window as shared-memory frames, so the
// window needs no GL. Yet GDK probes GLX when it opens an X display, and WebKit opens an
// EGL display when the view is created: each loads the system's driver (with Mesa's
// software one, LLVM), some 30 MiB held for as long as the program runs, in the tray
// included, and time on the way to the first frame.
//
// Two variables turn both off: GDK_GL=disable, and an empty list of EGL drivers for the
// EGL loader (libglvnd's __EGL_VENDOR_LIBRARY_FILENAMES). The web process does need EGL,
// and inherits the environment, so both go again before that process is started.
namespace velmora::shell {

// Call first in main, before any thread runs. A variable the user set is left alone.
void keep_gl_driver_out();

// Call after the first view exists and before its page loads. Safe with other threads
// running: the environment's table is not changed, only the entries' own text.
void let_children_use_gl_driver();

}  // namespace velmora::shell
