/*
 * Holds the site's style sheet and its one script as raw string literals compiled into the
 * program, and hands each out as a view of its static array. The views stay valid for the whole
 * run, so a page can be answered with them directly, without reading any file.
 */
#include "serve/assets.h"

namespace brenquil::serve {
namespace {

// Every colour rule reads a custom property, so a theme is changed in the :root blocks alone: the
// light values, their dark override under prefers-color-scheme, and the print values. #suggestions
// is placed absolutely under the header form, which is position: relative, because the script
// appends that list inside the form; .outline-tools styles the buttons the script inserts before
// the outline. Print hides the header, navigation, forms and suggestions. On a dark page .bq-note
// gets a light sheet of its own.
constexpr char kStyle[] = R"css(:root { color-scheme: light dark; --fg: #1d1d1f; --bg: #fdfdfb; --dim: #5f5f66; --line: #d8d8d4; --mark: #ffe58a; --raised: #ffffff; --active: #e4ecfb; }
@media (prefers-color-scheme: dark) { :root { --fg: #e6e6e3; --bg: #18181a; --dim: #a0a0a6; --line: #3a3a3e; --mark: #6b5a12; --raised: #242428; --active: #2c3a55; } }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 46rem; padding: 0.75rem 1rem 3rem; font: 1.05rem/1.6 system-ui, "Noto Sans CJK SC", sans-serif; color: var(--fg); background: var(--bg); overflow-wrap: anywhere; }
a { color: inherit; }
/* A picture wider than the column shrinks to it, on a phone too. */
main img { max-width: 100%; height: auto; }
header { display: flex; flex-wrap: wrap; gap: 0.5rem 1rem; align-items: center; border-bottom: 1px solid var(--line); padding-bottom: 0.5rem; }
header form { display: flex; flex: 1 1 12rem; gap: 0.4rem; position: relative; }
input, button { font: inherit; padding: 0.3rem 0.5rem; }
input[type=search], input[type=password] { flex: 1; min-width: 0; }
nav.path, .meta, .hit .where { color: var(--dim); font-size: 0.9rem; }
nav.steps { display: flex; justify-content: space-between; gap: 1rem; border-top: 1px solid var(--line); margin-top: 2rem; padding-top: 0.5rem; }
ul.outline, ul.outline ul { list-style: none; padding-left: 1.1rem; }
ul.outline { padding-left: 0; }
ul.outline li { margin: 0.15rem 0; }
ul.outline summary { cursor: pointer; }
ul.outline [aria-current] { font-weight: bold; }
ol.hits { list-style: none; padding: 0; }
mark { background: var(--mark); color: inherit; }
.hit { margin: 1rem 0; }
aside { border: 1px solid var(--line); padding: 0.5rem 0.75rem; margin: 1rem 0; }
:focus-visible { outline: 2px solid currentColor; outline-offset: 2px; }
#suggestions { position: absolute; top: 100%; left: 0; right: 0; z-index: 10; margin: 0.2rem 0 0; padding: 0; list-style: none; background: var(--raised); border: 1px solid var(--line); box-shadow: 0 4px 12px rgba(0, 0, 0, 0.2); max-height: 60vh; overflow-y: auto; }
#suggestions li { padding: 0.35rem 0.6rem; cursor: pointer; }
#suggestions li[aria-selected=true], #suggestions li:hover { background: var(--active); }
#suggestions .where { display: block; color: var(--dim); font-size: 0.85rem; }
.outline-tools { display: flex; gap: 0.5rem; }
/* A note keeps the colours its author chose for paper: on a dark page it is a sheet of its own. */
@media (prefers-color-scheme: dark) { .bq-note { color-scheme: light; color: #1d1d1f; background-color: #fdfdfb; padding: 0.5rem 0.75rem; border-radius: 4px; } }
@media print {
  :root { color-scheme: light; --fg: #000; --bg: #fff; --dim: #444; --line: #999; }
  header, nav.steps, nav.path, form, .meta, .outline-tools, #suggestions { display: none; }
  body { max-width: none; padding: 0; }
  a { text-decoration: none; }
  .bq-note { padding: 0; }
}
)css";

// The "/" shortcut is ignored with Ctrl, Meta or Alt held, or while an input, textarea, select or
// editable element has focus. The outline buttons are added only when the outline holds details
// elements. Suggestions need the search form with a field named q, and fetch. The book id is read
// from the form's action, "/book/<hex>/", and sent with each query. Without it, suggestions come
// from every book and each shows its book's name before its path. Each request waits until 120 ms
// after the last keystroke.
constexpr char kScript[] = R"js("use strict";
(function () {
  var form = document.querySelector("header form[role=search]");
  var field = form && form.querySelector("input[name=q]");

  // "/" anywhere but in a field goes to the search field.
  document.addEventListener("keydown", function (event) {
    if (event.key !== "/" || !field || event.ctrlKey || event.metaKey || event.altKey) return;
    var at = document.activeElement;
    if (at && (at.tagName === "INPUT" || at.tagName === "TEXTAREA" || at.tagName === "SELECT" || at.isContentEditable)) return;
    event.preventDefault();
    field.focus();
    field.select();
  });

  // Open all and close all, for an outline of folded branches.
  var outline = document.querySelector("ul.outline");
  if (outline && outline.querySelector("details")) {
    var tools = document.createElement("div");
    tools.className = "outline-tools";
    [["Open all", true], ["Close all", false]].forEach(function (pair) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = pair[0];
      button.addEventListener("click", function () {
        outline.querySelectorAll("details").forEach(function (d) { d.open = pair[1]; });
      });
      tools.appendChild(button);
    });
    outline.parentNode.insertBefore(tools, outline);
  }

  if (!field || !window.fetch) return;
  var book = (/^\/book\/([0-9a-f]+)\//.exec(form.getAttribute("action") || "") || [])[1];
  var list = document.createElement("ul");
  list.id = "suggestions";
  list.setAttribute("role", "listbox");
  list.setAttribute("aria-label", "Suggestions");
  list.hidden = true;
  form.appendChild(list);
  field.setAttribute("role", "combobox");
  field.setAttribute("aria-autocomplete", "list");
  field.setAttribute("aria-controls", "suggestions");
  field.setAttribute("aria-expanded", "false");
  field.setAttribute("autocomplete", "off");

  var items = [], active = -1, asked = 0, timer = 0;

  function close() {
    list.hidden = true;
    list.replaceChildren();
    items = [];
    active = -1;
    field.setAttribute("aria-expanded", "false");
    field.removeAttribute("aria-activedescendant");
  }
  function choose(index) {
    items.forEach(function (item, i) { item.li.setAttribute("aria-selected", i === index ? "true" : "false"); });
    active = index;
    if (index >= 0) {
      field.setAttribute("aria-activedescendant", items[index].li.id);
      items[index].li.scrollIntoView({ block: "nearest" });
    } else {
      field.removeAttribute("aria-activedescendant");
    }
  }
  function show(found) {
    close();
    found.forEach(function (hit, i) {
      if (typeof hit.href !== "string" || hit.href.charAt(0) !== "/" || hit.href.charAt(1) === "/") return;
      var li = document.createElement("li");
      li.id = "suggestion-" + i;
      li.setAttribute("role", "option");
      var title = document.createElement("span");
      title.textContent = hit.title;
      var where = document.createElement("span");
      where.className = "where";
      where.textContent = book ? hit.path : hit.book + (hit.path ? " \u2014 " + hit.path : "");
      li.appendChild(title);
      li.appendChild(where);
      li.addEventListener("mousedown", function (event) {
        event.preventDefault();
        window.location.assign(hit.href);
      });
      list.appendChild(li);
      items.push({ li: li, href: hit.href });
    });
    if (!items.length) return;
    list.hidden = false;
    field.setAttribute("aria-expanded", "true");
  }
  function ask() {
    var q = field.value.trim();
    var mine = ++asked;
    if (!q) return close();
    var url = "/api/suggest?q=" + encodeURIComponent(q) + (book ? "&book=" + book : "");
    fetch(url, { credentials: "same-origin" })
      .then(function (r) { return r.ok ? r.json() : []; })
      .then(function (found) { if (mine === asked && Array.isArray(found)) show(found); })
      .catch(function () {});
  }
  field.addEventListener("input", function () {
    clearTimeout(timer);
    timer = setTimeout(ask, 120);
  });
  field.addEventListener("keydown", function (event) {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      if (!items.length) return;
      event.preventDefault();
      // Down from the last suggestion, or up from the first, comes back to the field.
      var next = active + (event.key === "ArrowDown" ? 1 : -1);
      if (next >= items.length) next = -1;
      else if (next < -1) next = items.length - 1;
      choose(next);
    } else if (event.key === "Enter" && active >= 0) {
      event.preventDefault();
      window.location.assign(items[active].href);
    } else if (event.key === "Escape" && !list.hidden) {
      event.preventDefault();
      close();
    }
  });
  field.addEventListener("blur", function () { setTimeout(close, 150); });
})();
)js";

}  // namespace

// Returns a view of the static style sheet, so the caller holds no copy and the text lives for the
// whole run.
std::string_view SiteStyle() { return kStyle; }
// In the script, each request takes the next number from `asked`, and an answer is shown only if
// no newer request was made meanwhile, so a slow reply never overwrites a later one. A hit is
// skipped unless its href starts with "/" and not "//", so a suggestion only leads to a path on
// the same site. Choosing by mouse acts on mousedown with the default prevented, before the field
// loses focus, and blur closes the list only after 150 ms.
std::string_view SiteScript() { return kScript; }

}  // namespace brenquil::serve
