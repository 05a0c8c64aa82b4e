/*
 * Flattens a document's items into one UTF-8 string and records, for each item of the kinds
 * handled, the offset where its text or placeholder begins.
 */
#include "search/core/plain_text.h"

namespace brenquil {

PlainText DocumentPlainText(const Document& doc) {
  PlainText out;
  out.itemStart.reserve(doc.items.size());
  for (const Item& item : doc.items) {
    // A newline only between paragraphs, never before the first.
    if (item.startsParagraph && !out.text.empty()) out.text += '\n';
    switch (item.kind) {
      case ItemKind::Text:
        out.itemStart.push_back(out.text.size());
        out.text += item.text;
        break;
      case ItemKind::Break:
        out.itemStart.push_back(out.text.size());
        out.text += '\n';
        break;
      case ItemKind::Picture:
      case ItemKind::HotPicture:
        out.itemStart.push_back(out.text.size());
        out.text += ' ';
        break;
      case ItemKind::Button:
      case ItemKind::CheckBox:
        // The leading space comes before the recorded start, so the offset points at the caption:
        // "ab" then button "OK" gives "ab OK " with its start at 3.
        out.text += ' ';
        out.itemStart.push_back(out.text.size());
        out.text += item.text;
        out.text += ' ';
        break;
    }
  }
  return out;
}

}  // namespace brenquil
