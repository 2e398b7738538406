/*
 * Turns the engine's context menu signal into a GTK menu that the client can alter, and keeps one
 * MenuRecord per browser id. OnContextMenu fills the record's model from the engine's entries,
 * lets the client's handler edit it, then builds and pops up the widgets. An activated item finds
 * its record again by browser id and ends in RunCommand, which asks the client first and falls
 * back to the engine's action. Open starts the same path with a synthetic right click, and Choose
 * activates an item of the record without a pointer.
 */
#include "ui/ContextMenus.h"

#include <map>
#include <memory>
#include <vector>

#include "include/cef_context_menu_handler.h"
#include "ui/BrowserList.h"
#include "ui/MenuModelImpl.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

// The engine's stock entries keep ids below the client's, from here on.
constexpr int kEngineIdBase = 100;

// A snapshot of the click. All its values are fixed at construction, so it can outlive the
// engine's hit test result, whose strings it copies.
class ContextMenuParamsImpl : public CefContextMenuParams {
 public:
  ContextMenuParamsImpl(int x, int y, int flags, std::string link, std::string source,
                        std::string page)
      : x_(x), y_(y), flags_(flags), link_(link), source_(source), page_(page) {}

  int GetXCoord() override { return x_; }
  int GetYCoord() override { return y_; }
  int GetTypeFlags() override { return flags_; }
  CefString GetLinkUrl() override { return link_; }
  CefString GetSourceUrl() override { return source_; }
  CefString GetPageUrl() override { return page_; }
  CefString GetSelectionText() override { return CefString(); }
  bool IsEditable() override { return (flags_ & CM_TYPEFLAG_EDITABLE) != 0; }

 private:
  const int x_;
  const int y_;
  const int flags_;
  const std::string link_;
  const std::string source_;
  const std::string page_;

  IMPLEMENT_REFCOUNTING(ContextMenuParamsImpl);
};

// One menu on the screen, or the last one shown.
struct MenuRecord {
  // The model as the client's handler left it. Describe reads this rather than the widgets.
  CefRefPtr<MenuModelImpl> model;
  CefRefPtr<CefContextMenuParams> params;
  // Holds a reference of its own, taken in OnContextMenu. It stays null when the handler emptied
  // the model.
  GtkWidget* menu = nullptr;
  // Selectable widgets by command id, those in submenus included. The pointers are borrowed from
  // the menu and become invalid once it is destroyed.
  std::map<int, GtkWidget*> items;
  // The engine's actions behind its own entries, by id.
  std::map<int, GAction*> engine_actions;
  // Remains true after the menu closes, so it tells that a menu was made and not that it is
  // visible.
  bool shown = false;
  // Set by the first command, which makes later activations of the same menu do nothing.
  bool chosen = false;
  int browser_id = 0;

  // Destroying the menu takes down its items, and with them their signal connections and tags. The
  // unref then gives back the reference taken when the menu was stored.
  ~MenuRecord() {
    for (auto& entry : engine_actions) g_object_unref(entry.second);
    if (menu != nullptr) {
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
  }
};

std::map<int, std::unique_ptr<MenuRecord>>& Records() {
  // Never destroyed, so no GTK widget is torn down during static destruction at exit.
  static auto* records = new std::map<int, std::unique_ptr<MenuRecord>>;
  return *records;
}

// Combines the flags, since one click can hit several things: an image inside a link gives page,
// link and media together. With no hit result only the page flag is set.
int TypeFlags(WebKitHitTestResult* hit) {
  int flags = CM_TYPEFLAG_PAGE;
  if (hit == nullptr) return flags;
  if (webkit_hit_test_result_context_is_link(hit)) flags |= CM_TYPEFLAG_LINK;
  if (webkit_hit_test_result_context_is_image(hit) || webkit_hit_test_result_context_is_media(hit))
    flags |= CM_TYPEFLAG_MEDIA;
  if (webkit_hit_test_result_context_is_selection(hit)) flags |= CM_TYPEFLAG_SELECTION;
  if (webkit_hit_test_result_context_is_editable(hit)) flags |= CM_TYPEFLAG_EDITABLE;
  return flags;
}

// The engine marks mnemonics with "_", the framework with "&".
std::string FrameworkLabel(const std::string& label) {
  // "_Copy" becomes "&Copy", a doubled "__" becomes a plain "_", and "R&D" becomes "R&&D" so that
  // its "&" is not taken for a mnemonic.
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '_' && i + 1 < label.size() && label[i + 1] == '_') {
      out += '_';
      ++i;
    } else if (label[i] == '_') {
      out += '&';
    } else if (label[i] == '&') {
      out += "&&";
    } else {
      out += label[i];
    }
  }
  return out;
}

// The engine's top-level entries, as the framework's own.
void AddEngineItems(WebKitContextMenu* menu, MenuRecord* record) {
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // A separator is dropped while the model is still empty, so the menu does not begin with
      // one.
      if (record->model->GetCount() > 0) record->model->AddSeparator();
      continue;
    }
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    GAction* gaction = webkit_context_menu_item_get_gaction(item);
    // Submenus and the client's own engine entries have no stock action.
    if (action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION ||
        action == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM || gaction == nullptr ||
        webkit_context_menu_item_get_submenu(item) != nullptr)
      continue;
    // The id is the base plus the stock action's enum value. InspectElementAt computes the same
    // sum to find its entry, so the two must change together.
    const int id = kEngineIdBase + static_cast<int>(action);
    // The first entry of a stock action wins, as ids must be unique for the model and for
    // engine_actions.
    if (record->model->GetIndexOf(id) >= 0) continue;
    // Only the engine's older action object knows the label it shows.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkAction* gtk_action = webkit_context_menu_item_get_action(item);
    const gchar* label = gtk_action ? gtk_action_get_label(gtk_action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    record->model->AddItem(id, FrameworkLabel(label ? label : ""));
    record->model->SetEnabled(id, g_action_get_enabled(gaction));
    // The record takes its own reference because the action is used after this signal handler has
    // returned. The record's destructor releases it.
    record->engine_actions[id] = G_ACTION(g_object_ref(gaction));
  }
}

// The client's handler gets the command first, and returning true ends it there. Otherwise the
// engine's action with that id runs, if there is one. A client id without an engine action simply
// has no further effect.
void RunCommand(MenuRecord* record, int command_id) {
  if (record->chosen) return;
  // Set before the handler is called, so an activation that arrives while the handler runs is
  // ignored as well.
  record->chosen = true;
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(record->browser_id);
  if (!browser) return;
  CefRefPtr<CefClient> client = browser->live_client();
  CefRefPtr<CefContextMenuHandler> handler = client ? client->GetContextMenuHandler() : nullptr;
  if (handler && handler->OnContextMenuCommand(browser.get(), browser->GetMainFrame(),
                                               record->params, command_id, EVENTFLAG_NONE))
    return;
  auto action = record->engine_actions.find(command_id);
  if (action != record->engine_actions.end()) g_action_activate(action->second, nullptr);
}

// "&" marks the mnemonic in the framework's labels, "_" in GTK's.
std::string GtkLabel(const std::string& label) {
  // The reverse of FrameworkLabel: "&Copy" becomes "_Copy", "R&&D" becomes "R&D", and "a_b"
  // becomes "a__b" so that GTK shows the underscore.
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '_') {
      out += "__";
    } else if (label[i] == '&' && i + 1 < label.size() && label[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (label[i] == '&') {
      out += '_';
    } else {
      out += label[i];
    }
  }
  return out;
}

// What a menu widget needs to report its activation. It carries the browser id and not a record
// pointer, so the record is looked up at that moment and may be gone.
struct ItemTag {
  int browser_id;
  int command_id;
  bool radio;
};

void OnItemActivated(GtkMenuItem* item, gpointer data) {
  const auto* tag = static_cast<const ItemTag*>(data);
  // A radio item that lost its mark is told too.
  if (tag->radio && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) return;
  auto record = Records().find(tag->browser_id);
  if (record == Records().end()) return;
  RunCommand(record->second.get(), tag->command_id);
}

// Builds the widgets for one model and calls itself for submenus. The same record is passed down,
// so commands at every depth land in one items map. The returned menu still has its floating
// reference, which the submenu's parent item or OnContextMenu takes over.
GtkWidget* BuildMenu(CefRefPtr<MenuModelImpl> model, MenuRecord* record) {
  GtkWidget* menu = gtk_menu_new();
  // The GTK radio list of each group id. A group not seen yet yields null, which makes GTK start a
  // new group.
  std::map<int, GSList*> groups;
  std::vector<std::pair<GtkWidget*, const ItemTag*>> activations;
  for (const MenuModelImpl::Item& entry : model->items()) {
    GtkWidget* widget = nullptr;
    switch (entry.type) {
      case MENUITEMTYPE_SEPARATOR:
        widget = gtk_separator_menu_item_new();
        break;
      case MENUITEMTYPE_CHECK:
        widget = gtk_check_menu_item_new_with_mnemonic(GtkLabel(entry.label).c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), entry.checked);
        break;
      case MENUITEMTYPE_RADIO: {
        widget = gtk_radio_menu_item_new_with_mnemonic(groups[entry.group_id],
                                                       GtkLabel(entry.label).c_str());
        // Read back after each item, because GTK puts the new widget at the head of the list and
        // the old head would be stale.
        groups[entry.group_id] = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(widget));
        break;
      }
      case MENUITEMTYPE_SUBMENU:
        widget = gtk_menu_item_new_with_mnemonic(GtkLabel(entry.label).c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), BuildMenu(entry.submenu, record));
        break;
      default:
        widget = gtk_menu_item_new_with_mnemonic(GtkLabel(entry.label).c_str());
        break;
    }
    gtk_widget_set_sensitive(widget, entry.enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    // Separators and submenu parents carry no command, so they get neither an items entry nor a
    // tag and cannot be chosen.
    if (entry.type == MENUITEMTYPE_SEPARATOR || entry.type == MENUITEMTYPE_SUBMENU) continue;
    record->items[entry.command_id] = widget;
    auto* tag = new ItemTag{record->browser_id, entry.command_id, entry.type == MENUITEMTYPE_RADIO};
    activations.emplace_back(widget, tag);
  }
  // Radio marks are set once the groups are whole; commands are connected
  // after the marks, which would otherwise run them.
  for (const MenuModelImpl::Item& entry : model->items()) {
    if (entry.type == MENUITEMTYPE_RADIO && entry.checked)
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(record->items[entry.command_id]), TRUE);
  }
  for (const auto& activation : activations) {
    // The closure owns the tag: the lambda deletes it when the connection goes away, at the latest
    // with the widget.
    g_signal_connect_data(
        activation.first, "activate", G_CALLBACK(OnItemActivated),
        const_cast<ItemTag*>(activation.second),
        [](gpointer data, GClosure*) { delete static_cast<ItemTag*>(data); },
        static_cast<GConnectFlags>(0));
  }
  gtk_widget_show_all(menu);
  return menu;
}

Json::Value DescribeModel(CefRefPtr<MenuModelImpl> model) {
  // Indexed directly by the item's type, so the order must follow the framework's menu item type
  // enum.
  static const char* const kTypes[] = {"none", "command", "check", "radio", "separator", "submenu"};
  Json::Value items(Json::arrayValue);
  for (const MenuModelImpl::Item& entry : model->items()) {
    Json::Value item(Json::objectValue);
    item["type"] = kTypes[entry.type];
    if (entry.type != MENUITEMTYPE_SEPARATOR) {
      item["id"] = entry.command_id;
      item["label"] = entry.label;
      item["enabled"] = entry.enabled;
    }
    if (entry.type == MENUITEMTYPE_CHECK || entry.type == MENUITEMTYPE_RADIO)
      item["checked"] = entry.checked;
    if (entry.type == MENUITEMTYPE_RADIO) item["group"] = entry.group_id;
    if (entry.submenu) item["items"] = DescribeModel(entry.submenu);
    items.append(item);
  }
  return items;
}

}  // namespace

// Returns TRUE on both paths, which tells the engine that the menu is handled and keeps its own
// from appearing.
gboolean ContextMenus::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent* event,
                                     WebKitHitTestResult* hit, gpointer data) {
  auto* browser = static_cast<WebBrowser*>(data);
  // Keeps the browser alive to the end of this function, even if the client's handler drops other
  // references to it.
  CefRefPtr<WebBrowser> keep(browser);
  const int id = browser->GetIdentifier();
  // Destroys the previous menu and its widgets first. The new record is stored only after the
  // client's handler returns, so Describe answers null for this browser while the handler runs.
  Records().erase(id);
  auto record = std::make_unique<MenuRecord>();
  record->browser_id = id;
  record->model = new MenuModelImpl();
  gdouble x = 0;
  gdouble y = 0;
  if (event != nullptr) gdk_event_get_coords(event, &x, &y);
  const char* link = hit ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  const char* source = hit ? webkit_hit_test_result_get_image_uri(hit) : nullptr;
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  record->params = new ContextMenuParamsImpl(static_cast<int>(x), static_cast<int>(y),
                                             TypeFlags(hit), link ? link : "", source ? source : "",
                                             frame ? frame->GetURL().ToString() : "");
  AddEngineItems(menu, record.get());
  CefRefPtr<CefClient> client = browser->live_client();
  CefRefPtr<CefContextMenuHandler> handler = client ? client->GetContextMenuHandler() : nullptr;
  if (handler) handler->OnBeforeContextMenu(browser, frame, record->params, record->model.get());
  // Moving the unique_ptr into the map does not move the record itself, so this pointer stays
  // valid.
  MenuRecord* kept = record.get();
  Records()[id] = std::move(record);
  // An emptied model shows nothing at all.
  if (kept->model->GetCount() == 0) return TRUE;
  kept->menu = BuildMenu(kept->model, kept);
  // A new GTK menu has only a floating reference. Sinking it gives the record a real one, which
  // its destructor releases.
  g_object_ref_sink(kept->menu);
  GtkWidget* view = browser->overlay();
  // A popup needs a realized widget to be placed on. Without one the menu is still built and
  // marked as shown, so Choose can work on it while "on_screen" reads false.
  if (view != nullptr && gtk_widget_get_realized(view)) {
    gtk_menu_attach_to_widget(GTK_MENU(kept->menu), view, nullptr);
    if (event != nullptr) {
      gtk_menu_popup_at_pointer(GTK_MENU(kept->menu), event);
    } else {
      // With no event there is no pointer position to use, so the menu's top left corner goes to
      // the centre of the view.
      gtk_menu_popup_at_widget(GTK_MENU(kept->menu), view, GDK_GRAVITY_CENTER,
                               GDK_GRAVITY_NORTH_WEST, nullptr);
    }
  }
  kept->shown = true;
  return TRUE;
}

// Sends GTK a press and a release of the secondary button, and the engine's "context-menu" signal
// then leads to OnContextMenu. True means that the events were sent, not that a menu has appeared,
// so callers look at Describe for that.
bool ContextMenus::Open(WebBrowser* browser, int x, int y, std::string* error) {
  WebKitWebView* view = browser->web_view();
  if (view == nullptr || !gtk_widget_get_realized(GTK_WIDGET(view))) {
    *error = "the browser shows no page to click";
    return false;
  }
  // Drops the old record, so whatever Describe returns from here on comes from a newer click.
  Records().erase(browser->GetIdentifier());
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  GdkDisplay* display = gdk_window_get_display(window);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  gint root_x = 0;
  gint root_y = 0;
  gdk_window_get_origin(window, &root_x, &root_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
  // The view may share its window with its parent.
  const bool own_window = gtk_widget_get_has_window(GTK_WIDGET(view));
  // Event coordinates are relative to the window. If the view shares its parent's window and sits
  // at x = 40 in it, a click at 10 must be sent as 50; with its own window it stays 10.
  const double local_x = x + (own_window ? 0 : allocation.x);
  const double local_y = y + (own_window ? 0 : allocation.y);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event owns this reference, and gdk_event_free releases it together with the event.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = local_x;
    event->button.y = local_y;
    event->button.x_root = root_x + local_x;
    event->button.y_root = root_y + local_y;
    event->button.button = GDK_BUTTON_SECONDARY;
    // The state describes the buttons just before the event: none for the press, and the secondary
    // button held for the release.
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON3_MASK : 0;
    if (pointer != nullptr) gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  return true;
}

Json::Value ContextMenus::Describe(int browser_id) {
  auto record = Records().find(browser_id);
  if (record == Records().end()) return Json::Value();
  Json::Value answer(Json::objectValue);
  answer["shown"] = record->second->shown;
  // On the screen now (a chosen or dismissed menu is gone from it).
  answer["on_screen"] =
      record->second->menu != nullptr && gtk_widget_get_mapped(record->second->menu);
  answer["items"] = DescribeModel(record->second->model);
  answer["x"] = record->second->params->GetXCoord();
  answer["y"] = record->second->params->GetYCoord();
  answer["type_flags"] = record->second->params->GetTypeFlags();
  return answer;
}

// Needs a record whose menu was built, and an enabled item with a command. It accepts ids from
// submenus too, without opening them.
bool ContextMenus::Choose(int browser_id, int command_id, std::string* error) {
  auto record = Records().find(browser_id);
  if (record == Records().end() || !record->second->shown) {
    *error = "no context menu is shown in this browser";
    return false;
  }
  auto item = record->second->items.find(command_id);
  if (item == record->second->items.end()) {
    *error = "the menu has no item " + std::to_string(command_id) + " to choose";
    return false;
  }
  if (!gtk_widget_get_sensitive(item->second)) {
    *error = "the item " + std::to_string(command_id) + " is disabled";
    return false;
  }
  MenuRecord* kept = record->second.get();
  // Closes the menu before the item is activated, as a click does. The activation emits "activate"
  // at once, so OnItemActivated has run by the time this returns.
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(kept->menu));
  gtk_menu_item_activate(GTK_MENU_ITEM(item->second));
  return true;
}

// Both coordinates must equal the stored ones, which were cut to whole numbers: a click at 12.7 is
// found under 12. The engine's action is run directly, so the client's handler is not asked and
// the menu does not count as chosen.
bool ContextMenus::InspectElementAt(int browser_id, int x, int y) {
  auto record = Records().find(browser_id);
  if (record == Records().end() || record->second->params->GetXCoord() != x ||
      record->second->params->GetYCoord() != y)
    return false;
  auto action = record->second->engine_actions.find(
      kEngineIdBase + static_cast<int>(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT));
  if (action == record->second->engine_actions.end()) return false;
  g_action_activate(action->second, nullptr);
  return true;
}

// Also destroys the menu's widgets and releases the engine actions. An id without a record is
// ignored.
void ContextMenus::Forget(int browser_id) { Records().erase(browser_id); }

}  // namespace cef_webkit
