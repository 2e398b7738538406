/*
 * Runs a script in the given world that measures the document and passes width and height to a
 * native callback. Observers, the load event and a zero-delay timer lead to one measure per burst,
 * while a window resize measures at once. The script keeps its state in one object on that world's
 * window, and stopping goes through that object, so Install and Uninstall must be given the same
 * world.
 */
#include "renderer/ContentSizeWatch.h"

#include "renderer/WorldScript.h"

namespace cef_webkit {

namespace {

// Called with the report function. The observers see the root and body
// elements as they come and go; a size is sent only when it changed.
constexpr char kInstallScript[] = R"JS((function (send) {
  if (window.__vantirContentSize) window.__vantirContentSize.stop();
  let last = '';
  let watched = [];
  // The bottom edges below the content: padding, border and margin.
  const below = (element) => {
    const style = getComputedStyle(element);
    return ['paddingBottom', 'borderBottomWidth', 'marginBottom']
        .reduce((sum, name) => sum + (parseFloat(style[name]) || 0), 0);
  };
  // The content's own height: in quirks mode the root and body stretch to
  // the view, so the body's contents are measured, not the body.
  const contentHeight = (root, body) => {
    if (!body) return root.getBoundingClientRect().height + below(root);
    const range = document.createRange();
    range.selectNodeContents(body);
    const box = range.getBoundingClientRect();
    const bottom = box.height > 0 || box.width > 0 ? box.bottom : body.getBoundingClientRect().top;
    return bottom + window.scrollY + below(body) + below(root);
  };
  const measure = () => {
    const root = document.documentElement;
    if (!root) return;
    const width = Math.ceil(root.scrollWidth);
    const height = Math.max(0, Math.ceil(contentHeight(root, document.body)));
    const text = width + 'x' + height;
    if (text === last) return;
    last = text;
    send(width, height);
  };
  // A burst of changes is measured once. A timer, not a frame: a hidden
  // window (an extension's, until its first size) draws no frames.
  let pending = 0;
  const schedule = () => {
    if (!pending) pending = setTimeout(() => { pending = 0; measure(); }, 0);
  };
  // The root and body, and the body's own elements, which change size
  // without them where the body fills the view.
  const sizes = new ResizeObserver(schedule);
  const watch = () => {
    const body = document.body;
    const now = [document.documentElement, body].filter(Boolean)
        .concat(body ? Array.from(body.children) : []);
    if (now.length !== watched.length || now.some((e, i) => e !== watched[i])) {
      sizes.disconnect();
      now.forEach((e) => sizes.observe(e));
      watched = now;
    }
    schedule();
  };
  // Styles, classes and text change the layout of anything inside.
  const elements = new MutationObserver(watch);
  elements.observe(document, {childList: true, subtree: true, attributes: true,
                              characterData: true});
  document.addEventListener('load', schedule, true);
  window.addEventListener('resize', measure);
  window.__vantirContentSize = {
    stop: () => {
      sizes.disconnect();
      elements.disconnect();
      if (pending) clearTimeout(pending);
      document.removeEventListener('load', schedule, true);
      window.removeEventListener('resize', measure);
      delete window.__vantirContentSize;
    },
  };
  watch();
}))JS";

// The check makes this harmless where no watch runs. stop also cancels a pending timer, so a
// measure already scheduled sends nothing afterwards.
constexpr char kUninstallScript[] =
    "if (window.__vantirContentSize) window.__vantirContentSize.stop();";

}  // namespace

// Installing again in the same document stops the earlier watch first, so two never report side by
// side. The new one starts with no last size and therefore reports the current size even if it is
// unchanged.
void ContentSizeWatch::Install(WebKitFrame* frame, WebKitScriptWorld* world,
                               void (*report)(int width, int height, gpointer data),
                               gpointer data, GDestroyNotify free_data) {
  // The two types must match the script's send(width, height) and the leading parameters of
  // `report` in number and order, because G_CALLBACK hides the signature from the compiler. Sizes
  // are rounded up to whole pixels: contents ending at 300.4 with a bottom margin of 8 on the body
  // give 308.4, sent as 309.
  InstallWorldScript(frame, world, kInstallScript, G_CALLBACK(report), data, free_data,
                     {G_TYPE_INT, G_TYPE_INT});
}

// Ends the watch for the document now in the frame.
void ContentSizeWatch::Uninstall(WebKitFrame* frame, WebKitScriptWorld* world) {
  // Another world has its own window object and would not find the watch to stop.
  RunWorldScript(frame, world, kUninstallScript);
}

}  // namespace cef_webkit
