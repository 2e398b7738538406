/*
 * Sends the page's accessibility tree to a native callback as JSON, from a script run in the given
 * world. Changes to the document and input events start a 30 ms timer, and when it fires the
 * script walks the body with its own stack and sends every node it kept. Focus is sent as an event
 * of its own, after any tree still waiting, so that the receiver already has the node the event
 * names. The script's state hangs on that world's window, which is how a later Uninstall finds it.
 */
#include "renderer/PageAccessibility.h"

#include "renderer/WorldScript.h"

namespace cef_webkit {
namespace {

// Evaluates to a function that starts the reports with a native sender.
// Roles are the framework's role names; the tree is sent whole, replacing
// the previous one, so a report never depends on one that went missing.
constexpr char kInstallScript[] = R"JS((function (send) {
  if (window.__vantirAccessibility) window.__vantirAccessibility.stop();
  const ids = new WeakMap();
  let nextId = 1;
  let sentRoot = -1;
  let timer = 0;
  const idOf = (n) => { let i = ids.get(n); if (!i) { i = nextId++; ids.set(n, i); } return i; };
  const TAGS = {
    A: (e) => e.hasAttribute('href') ? 'link' : 'genericContainer',
    BUTTON: 'button', H1: 'heading', H2: 'heading', H3: 'heading', H4: 'heading',
    H5: 'heading', H6: 'heading', TEXTAREA: 'textField', IMG: 'image', CANVAS: 'canvas',
    SELECT: (e) => e.multiple ? 'listBox' : 'popUpButton', OPTION: 'menuListOption',
    UL: 'list', OL: 'list', DL: 'descriptionList', LI: 'listItem', P: 'paragraph',
    TABLE: 'table', TR: 'row', FORM: 'form', NAV: 'navigation', MAIN: 'main',
    HEADER: 'banner', FOOTER: 'footer', ASIDE: 'complementary', ARTICLE: 'article',
    SECTION: 'region', DIALOG: 'dialog', PROGRESS: 'progressIndicator', METER: 'meter',
    LABEL: 'labelText', VIDEO: 'video', AUDIO: 'audio', IFRAME: 'iframe', PRE: 'pre',
    BLOCKQUOTE: 'blockquote', FIGURE: 'figure', FIGCAPTION: 'figcaption', BODY: 'genericContainer',
    INPUT: (e) => ({button: 'button', submit: 'button', reset: 'button', image: 'button',
                    checkbox: 'checkBox', radio: 'radioButton', range: 'slider',
                    search: 'searchBox', color: 'colorWell'})[e.type] || 'textField',
  };
  const ARIA = {
    button: 'button', link: 'link', heading: 'heading', checkbox: 'checkBox', radio: 'radioButton',
    textbox: 'textField', searchbox: 'searchBox', list: 'list', listitem: 'listItem', img: 'image',
    dialog: 'dialog', alert: 'alert', alertdialog: 'alertDialog', tab: 'tab', tablist: 'tabList',
    tabpanel: 'tabPanel', menu: 'menu', menubar: 'menuBar', menuitem: 'menuItem', slider: 'slider',
    switch: 'switch', progressbar: 'progressIndicator', combobox: 'comboBox', tree: 'tree',
    treeitem: 'treeItem', grid: 'grid', table: 'table', row: 'row', navigation: 'navigation',
    main: 'main', region: 'region', group: 'group', toolbar: 'toolbar', status: 'status',
    tooltip: 'tooltip', presentation: 'presentational', none: 'presentational',
  };
  const NAMED_BY_CONTENT = new Set(['button', 'link', 'heading', 'menuListOption', 'tab',
                                    'menuItem', 'treeItem', 'labelText', 'listItem']);
  const SKIPPED = new Set(['SCRIPT', 'STYLE', 'HEAD', 'TEMPLATE', 'NOSCRIPT', 'META', 'LINK']);
  const text = (s) => (s || '').replace(/\s+/g, ' ').trim();
  const roleOf = (e) => {
    const aria = ARIA[(e.getAttribute('role') || '').trim().split(/\s+/)[0]];
    if (aria) return aria;
    const tag = TAGS[e.tagName];
    return typeof tag === 'function' ? tag(e) : (tag || 'genericContainer');
  };
  const nameOf = (e, role) => {
    const label = e.getAttribute('aria-label');
    if (label) return text(label);
    const by = e.getAttribute('aria-labelledby');
    if (by) return text(by.split(/\s+/).map((i) => {
      const l = document.getElementById(i); return l ? l.textContent : '';
    }).join(' '));
    if (e.tagName === 'IMG') return text(e.getAttribute('alt'));
    if (e.tagName === 'INPUT' && role === 'button') return text(e.value);
    if (e.labels && e.labels.length) return text(e.labels[0].textContent);
    if (NAMED_BY_CONTENT.has(role)) return text(e.textContent);
    return text(e.getAttribute('title') || e.getAttribute('placeholder'));
  };
  const valueOf = (e) => {
    if (e.tagName === 'SELECT') return e.selectedIndex >= 0 ? text(e.options[e.selectedIndex].text) : '';
    if (e.tagName === 'TEXTAREA') return e.value;
    // A password's characters are not told.
    if (e.tagName === 'INPUT') return e.type === 'password' ? '' : String(e.value);
    return '';
  };
  const hidden = (e) => e.hidden || e.getAttribute('aria-hidden') === 'true' ||
                        getComputedStyle(e).display === 'none';
  const box = (n) => {
    let r;
    if (n.nodeType === Node.TEXT_NODE) {
      const range = document.createRange(); range.selectNodeContents(n); r = range.getBoundingClientRect();
    } else {
      r = n.getBoundingClientRect();
    }
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  };
  const kept = (n) => n.nodeType === Node.ELEMENT_NODE ? !SKIPPED.has(n.tagName) && !hidden(n)
                                                       : n.nodeType === Node.TEXT_NODE && text(n.data) !== '';
  // Iterative, so a deep document cannot exhaust the script's stack.
  const tree = () => {
    const nodes = [];
    const rootId = idOf(document);
    const root = {id: rootId, role: 'document', child_ids: [],
                  attributes: {name: text(document.title)},
                  location: {x: 0, y: 0, width: innerWidth, height: innerHeight}};
    nodes.push(root);
    const stack = [];
    if (document.body) stack.push([document.body, root]);
    while (stack.length) {
      const [n, parent] = stack.pop();
      const id = idOf(n);
      parent.child_ids.push(id);
      let node;
      if (n.nodeType === Node.TEXT_NODE) {
        node = {id, role: 'staticText', attributes: {name: text(n.data)}, location: box(n)};
      } else {
        const role = roleOf(n);
        node = {id, role, child_ids: [], location: box(n),
                attributes: {name: nameOf(n, role), value: valueOf(n),
                             description: text(n.getAttribute('aria-description'))}};
        const kids = Array.from(n.childNodes).filter(kept);
        for (let i = kids.length - 1; i >= 0; --i) stack.push([kids[i], node]);
      }
      nodes.push(node);
    }
    return {rootId, nodes};
  };
  const report = () => {
    timer = 0;
    const {rootId, nodes} = tree();
    const update = {root_id: rootId, nodes};
    if (sentRoot !== -1) update.node_id_to_clear = sentRoot;
    sentRoot = rootId;
    send(JSON.stringify([{event_type: 'layoutComplete', update}]));
  };
  const schedule = () => { if (!timer) timer = setTimeout(report, 30); };
  const observer = new MutationObserver(schedule);
  observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
  const onFocus = (event) => {
    if (timer) { clearTimeout(timer); report(); }
    send(JSON.stringify([{event_type: 'focus', id: idOf(event.target), update: {}}]));
  };
  const onInput = () => schedule();
  document.addEventListener('focusin', onFocus, true);
  document.addEventListener('input', onInput, true);
  document.addEventListener('change', onInput, true);
  window.__vantirAccessibility = {
    stop: () => {
      observer.disconnect();
      if (timer) clearTimeout(timer);
      document.removeEventListener('focusin', onFocus, true);
      document.removeEventListener('input', onInput, true);
      document.removeEventListener('change', onInput, true);
      delete window.__vantirAccessibility;
    },
  };
  schedule();
}))JS";

// Does nothing where no reports were started. stop removes the observer and listeners and cancels
// the timer, so a tree waiting to be sent is dropped. The node ids go with it: a later install
// numbers from 1 again and its first update names no root to clear.
constexpr char kUninstallScript[] =
    "if (window.__vantirAccessibility) window.__vantirAccessibility.stop();";

}  // namespace

// `report` gets a JSON array holding one event, either "layoutComplete" with the tree or "focus"
// with a node id. Ids are given on first sight and kept for the node's life: a body with one
// paragraph of text yields document 1, body 2, paragraph 3, text 4. The first update has no
// node_id_to_clear; the next carries 1, the root it replaces. Children are pushed in reverse so
// they pop in document order, and each parent is listed before its children. A hidden element
// below the body is left out with everything inside it.
void PageAccessibility::Install(WebKitFrame* frame, WebKitScriptWorld* world,
                                void (*report)(const char* json, gpointer data), gpointer data,
                                GDestroyNotify free_data) {
  // The script calls send with a single string, so one G_TYPE_STRING describes it, and it has to
  // agree with the `json` parameter of `report`, which G_CALLBACK leaves unchecked. The first tree
  // comes from the timer, not from this call. Input and change events are listened for because
  // typing alters a field's value without changing the DOM, so the mutation observer would miss
  // it.
  InstallWorldScript(frame, world, kInstallScript, G_CALLBACK(report), data, free_data,
                     {G_TYPE_STRING});
}

// Stops the reports of the frame's present document. Calling it twice is harmless, because stop
// deletes the object that the script looks for.
void PageAccessibility::Uninstall(WebKitFrame* frame, WebKitScriptWorld* world) {
  // Must be the world given to Install: the object is a property of that world's window and other
  // worlds do not see it.
  RunWorldScript(frame, world, kUninstallScript);
}

}  // namespace cef_webkit
