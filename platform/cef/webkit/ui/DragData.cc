#include "ui/DragData.h"

namespace cef_webkit {

CefRefPtr<DragData> DragData::FromContext(GdkDragContext* context) {
  CefRefPtr<DragData> data = new DragData();
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
    const std::string type = name ? name : "";
    g_free(name);
    if (type == "text/uri-list" || type == "_NETSCAPE_URL" || type == "text/x-moz-url")
      data->link_ = true;
    if (type == "text/html" || type == "text/plain" || type == "UTF8_STRING")
      data->fragment_ = true;
  }
  // File drags come as address lists too; only the drop tells them apart.
  return data;
}

}  // namespace cef_webkit
