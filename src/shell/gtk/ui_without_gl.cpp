#include "shell/gtk/ui_without_gl.h"

#include <cstdlib>
#include <cstring>

namespace velmora::shell {

namespace {

// putenv keeps these very texts in the environment, so they can be edited in place later.
char g_egl_entry[] = "__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null";
char g_gdk_entry[] = "GDK_GL=disable";
bool g_egl_set = false;
bool g_gdk_set = false;

bool put_unless_set(const char* name, char* entry) { return std::getenv(name) == nullptr && putenv(entry) == 0; }

// unsetenv would shift the table under threads that may be reading it (GDBus, the worker
// pool); renaming the entry in place is invisible to them. The new name means nothing to
// anyone: the web process finds its drivers as usual.
template <std::size_t N, std::size_t M>
void rename_entry(char (&entry)[N], const char (&inert)[M]) {
  static_assert(N >= M);
  std::memcpy(entry, inert, M);
}

}  // namespace

void keep_gl_driver_out() {
  if (!g_gdk_set) g_gdk_set = put_unless_set("GDK_GL", g_gdk_entry);
  if (!g_egl_set) g_egl_set = put_unless_set("__EGL_VENDOR_LIBRARY_FILENAMES", g_egl_entry);
}

void let_children_use_gl_driver() {
  if (g_egl_set) rename_entry(g_egl_entry, "VELMORA_EGL=1");
  if (g_gdk_set) rename_entry(g_gdk_entry, "VELMORA_GL=1");
  g_egl_set = g_gdk_set = false;
}

}  // namespace velmora::shell
