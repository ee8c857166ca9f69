#pragma once
// Owners for what GLib, GTK and WebKit hand out: object references, errors, strings, byte
// buffers. Each releases its resource once, on every path out of the scope that holds it.
#include <glib-object.h>

#include <memory>

namespace velmora::shell {

// Releases through the library's own function for that type (type classes, WebKit's boxed
// and ref-counted types).
template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* p) const noexcept {
    Release(p);
  }
};
template <class T, auto Release>
using GOwned = std::unique_ptr<T, ReleaseWith<Release>>;

struct GObjectUnref {
  void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
// One reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// One more reference to `object`, which must not be null.
template <class T>
[[nodiscard]] GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

struct GFree {
  void operator()(gpointer p) const noexcept { g_free(p); }
};
// A string (or any block) that g_free releases.
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const noexcept { g_bytes_unref(b); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GObjectListFree {
  void operator()(GList* list) const noexcept { g_list_free_full(list, g_object_unref); }
};
// A GList whose elements each hold one GObject reference.
using GObjectListPtr = std::unique_ptr<GList, GObjectListFree>;

// The error a call reports through its `GError**` parameter: pass out(), read get().
class GErrorPtr {
 public:
  GErrorPtr() = default;
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  ~GErrorPtr() { g_clear_error(&error_); }

  [[nodiscard]] GError** out() noexcept { return &error_; }
  [[nodiscard]] const GError* get() const noexcept { return error_; }
  explicit operator bool() const noexcept { return error_ != nullptr; }

 private:
  GError* error_ = nullptr;
};

}  // namespace velmora::shell
