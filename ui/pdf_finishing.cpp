/*
 * Appends an incremental update to a PDF that has already been written. PdfObjects reads the last
 * cross-reference table and the trailer to locate objects by number. FinishPdf collects
 * replacement and new objects in a map, then appends them with a new xref section whose /Prev
 * points to the old one. It makes three edits: jump links become internal destinations, ToUnicode
 * CMaps map radicals to the ideographs that share their glyphs, and an outline tree is built from
 * the entries. The original bytes stay in place.
 */
#include "ui/pdf_finishing.h"

#include <QFont>
#include <QRawFont>
#include <QRegularExpression>
#include <set>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace brenquil {

namespace {

// The writer's objects, found through its cross-reference table.
class PdfObjects {
 public:
  // Holds only a reference to the bytes, so the array must outlive the object; FinishPdf appends
  // to it only after its last read.
  explicit PdfObjects(const QByteArray& pdf) : pdf_(pdf) {}

  bool read() {
    // The number after the nine letters of the last startxref is the offset of the table the
    // newest trailer uses.
    const qsizetype start = pdf_.lastIndexOf("startxref");
    if (start < 0) return false;
    bool ok = false;
    // Takes up to 24 bytes after the keyword and keeps their first line, so "\n1234\n%%EOF" gives
    // 1234.
    xref_ = pdf_.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    // Only a classic table that starts with the keyword xref at that offset is accepted; anything
    // else makes FinishPdf return false without changing the file.
    if (!ok || xref_ <= 0 || xref_ >= pdf_.size() || !pdf_.mid(xref_).startsWith("xref")) return false;
    const qsizetype trailer = pdf_.indexOf("trailer", xref_);
    if (trailer < 0) return false;
    // These are the lines between the keyword and the trailer: subsection heads "first count",
    // each followed by count entries "offset generation n|f".
    const QList<QByteArray> lines = pdf_.mid(xref_ + 4, trailer - xref_ - 4).split('\n');
    for (qsizetype i = 0; i < lines.size();) {
      const QList<QByteArray> head = lines[i].simplified().split(' ');
      ++i;
      // Any line that is not a two-number head is passed over, and entry lines are consumed by the
      // inner loop rather than read as heads.
      if (head.size() != 2) continue;
      const int first = head[0].toInt();
      const int count = head[1].toInt();
      for (int k = 0; k < count && i < lines.size(); ++k, ++i) {
        const QList<QByteArray> entry = lines[i].simplified().split(' ');
        // Only in-use entries are recorded; for example, head "5 2" followed by an n entry at
        // 0000001234 and an f entry maps only object 5, to 1234.
        if (entry.size() == 3 && entry[2] == "n") offsets_[first + k] = entry[0].toLongLong();
      }
    }
    // Takes the trailer dictionary up to its first >>, where the /Root and /Info references are
    // looked for.
    const QByteArray trailerDict = pdf_.mid(trailer, pdf_.indexOf(">>", trailer) - trailer);
    root_ = referenceAfter(trailerDict, "/Root");
    info_ = referenceAfter(trailerDict, "/Info");
    // Without a catalog reference or any recorded object, there is nothing to edit.
    return root_ > 0 && !offsets_.empty();
  }

  // The object's text up to "endobj" (or up to its stream), without "N 0 obj".
  QByteArray object(int number) const {
    // Unknown numbers give an empty array, so pattern searches over the result find nothing.
    const auto it = offsets_.find(number);
    if (it == offsets_.end()) return {};
    const qsizetype begin = pdf_.indexOf("obj", it->second);
    const qsizetype stream = pdf_.indexOf("stream", begin);
    qsizetype end = pdf_.indexOf("endobj", begin);
    // Cuts the text at a stream so only the dictionary is returned, and begin + 3 skips the word
    // obj.
    if (stream >= 0 && stream < end) end = stream;
    return begin < 0 || end < 0 ? QByteArray() : pdf_.mid(begin + 3, end - begin - 3).trimmed();
  }

  // The data of a stream object the writer left uncompressed.
  std::optional<QByteArray> streamData(int number) const {
    const QByteArray dict = object(number);
    // A /Filter means the data is encoded, so only plain CMaps are offered for rewriting.
    if (dict.contains("/Filter") || !offsets_.count(number)) return std::nullopt;
    const qsizetype begin = pdf_.indexOf("stream", offsets_.at(number));
    const qsizetype end = pdf_.indexOf("endstream", begin);
    if (begin < 0 || end < 0) return std::nullopt;
    qsizetype from = begin + 6;
    // Skips the end of line after the keyword, whether CRLF or LF.
    if (from < end && pdf_[from] == '\r') ++from;
    if (from < end && pdf_[from] == '\n') ++from;
    return pdf_.mid(from, end - from);
  }

  static int referenceAfter(const QByteArray& text, const char* key) {
    // Matches "key N 0 R" with generation 0 only, and returns 0 when the key has no such
    // reference.
    const QRegularExpression ref(QString(key) + R"(\s+(\d+)\s+0\s+R)");
    const auto match = ref.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
  }

  static std::vector<int> references(const QByteArray& text) {
    std::vector<int> numbers;
    // Returns every "N 0 R" in the text, in order, with duplicates kept.
    static const QRegularExpression ref(R"((\d+)\s+0\s+R)");
    for (auto it = ref.globalMatch(QString::fromLatin1(text)); it.hasNext();) numbers.push_back(it.next().captured(1).toInt());
    return numbers;
  }

  int root() const { return root_; }
  int info() const { return info_; }
  qsizetype xref() const { return xref_; }
  // One past the highest recorded number, which serves both as the old /Size and as the first
  // number for new objects.
  int size() const { return offsets_.empty() ? 1 : offsets_.rbegin()->first + 1; }
  const std::map<int, qsizetype>& offsets() const { return offsets_; }

 private:
  const QByteArray& pdf_;
  std::map<int, qsizetype> offsets_;
  qsizetype xref_ = 0;
  int root_ = 0;
  int info_ = 0;
};

// Builds a UTF-16BE hex text string with a byte order mark, so "A" becomes <FEFF0041>.
QByteArray TextString(const QString& text) {
  QByteArray hex = "<FEFF";
  for (const QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  return hex + ">";
}

QByteArray Hex4(char16_t c) { return QByteArray::number(c, 16).rightJustified(4, '0').toUpper(); }

// The characters a CMap maps to, rewritten where a radical stands for an ideograph the
// document shows. Returns nothing when no mapping changes.
std::optional<QByteArray> RewriteToUnicode(const QByteArray& cmap, const QString& shown,
                                           const std::map<char16_t, char16_t>& radicals) {
  // Uses the document's shared-glyph map first and falls back to the radical's compatibility
  // ideograph.
  const auto better = [&](char16_t c) -> char16_t {
    const auto shared = radicals.find(c);
    const char16_t ideograph = shared != radicals.end() ? shared->second : IdeographOfRadical(c);
    if (ideograph == c) return c;
    // The glyph is the same: a radical the text never uses is the ideograph it does.
    const bool radicalShown = shown.contains(QChar(c));
    // The radical stays only when the text shows it and does not show the ideograph; otherwise the
    // ideograph is used.
    return !radicalShown || shown.contains(QChar(ideograph)) ? ideograph : c;
  };
  bool changed = false;
  const auto rewriteValue = [&](const QByteArray& hex) -> QByteArray {
    // Only four-digit values, one UTF-16 unit each, are considered; longer destinations stay as
    // they are.
    if (hex.size() != 4) return hex;
    bool ok = false;
    const auto c = static_cast<char16_t>(hex.toUInt(&ok, 16));
    if (!ok) return hex;
    const char16_t to = better(c);
    if (to == c) return hex;
    changed = true;
    return Hex4(to);
  };
  static const QRegularExpression hexToken("<([0-9A-Fa-f]+)>");
  QList<QByteArray> lines = cmap.split('\n');
  // Tracks whether the line is inside a bfchar or bfrange block, and the begin line, which carries
  // the count, is skipped.
  enum { Other, Chars, Ranges } section = Other;
  for (QByteArray& line : lines) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.endsWith("beginbfchar")) section = Chars;
    else if (trimmed.endsWith("beginbfrange")) section = Ranges;
    else if (trimmed == "endbfchar" || trimmed == "endbfrange") section = Other;
    if (section == Other || trimmed.endsWith("beginbfchar") || trimmed.endsWith("beginbfrange")) continue;
    QList<QByteArray> tokens;
    for (auto it = hexToken.globalMatch(QString::fromLatin1(trimmed)); it.hasNext();)
      tokens << it.next().captured(1).toLatin1();
    // On a bfchar line "<source> <destination>", only the destination can change.
    if (section == Chars && tokens.size() == 2) {
      line = "<" + tokens[0] + "> <" + rewriteValue(tokens[1]) + ">";
    } else if (section == Ranges && trimmed.contains('[') && tokens.size() >= 3) {
      QByteArray rebuilt = "<" + tokens[0] + "> <" + tokens[1] + "> [";
      for (qsizetype i = 2; i < tokens.size(); ++i) rebuilt += "<" + rewriteValue(tokens[i]) + "> ";
      line = rebuilt + "]";
    } else if (section == Ranges && tokens.size() == 3 && tokens[2].size() == 4) {
      // A run of consecutive characters: spelt out one by one when any of them changes.
      const uint from = tokens[0].toUInt(nullptr, 16), to = tokens[1].toUInt(nullptr, 16);
      const uint first = tokens[2].toUInt(nullptr, 16);
      bool any = false;
      QByteArray values;
      // Ranges spanning 256 codes or more are left as they are; for example, <0010> <0012> <2F00>
      // expands to three values starting at 2F00, each passed through better().
      for (uint g = from; g <= to && to - from < 256; ++g) {
        const auto c = static_cast<char16_t>(first + (g - from));
        any = any || better(c) != c;
        values += "<" + Hex4(better(c)) + "> ";
      }
      // Unchanged runs keep their compact form.
      if (any) {
        changed = true;
        line = "<" + tokens[0] + "> <" + tokens[1] + "> [" + values + "]";
      }
    }
  }
  // Returning nothing tells FinishPdf to leave the object alone.
  if (!changed) return std::nullopt;
  return lines.join('\n');
}

}  // namespace

// NFKC maps each of these radicals to its ideograph, such as U+2F00 to U+4E00; a result longer
// than one unit returns c unchanged.
char16_t IdeographOfRadical(char16_t c) {
  // Kangxi radicals and the two supplement radicals that stand for one ideograph each.
  if ((c >= 0x2F00 && c <= 0x2FD5) || c == 0x2E9F || c == 0x2EF3) {
    const QString normal = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
    if (normal.size() == 1) return normal.front().unicode();
  }
  return c;
}

std::map<char16_t, char16_t> RadicalsSharingGlyphs(const QString& shown, const QStringList& families) {
  std::set<char16_t> ideographs;
  // Only ideographs outside the radical blocks U+2E80 to U+2FDF are collected from the shown text.
  for (const QChar c : shown)
    if (c.script() == QChar::Script_Han && (c.unicode() < 0x2E80 || c.unicode() > 0x2FDF)) ideographs.insert(c.unicode());
  std::map<char16_t, char16_t> radicals;
  if (ideographs.empty()) return radicals;
  QString allRadicals;
  // Puts all radical code points in one string so that each font maps them in a single call.
  for (char16_t r = 0x2E80; r <= 0x2FDF; ++r) allRadicals += QChar(r);
  for (const QString& family : families) {
    // Each family is resolved for Simplified Chinese, and fonts that are not valid are skipped.
    const QRawFont font = QRawFont::fromFont(QFont(family), QFontDatabase::SimplifiedChinese);
    if (!font.isValid()) continue;
    std::map<quint32, char16_t> radicalOfGlyph;
    const QList<quint32> glyphs = font.glyphIndexesForString(allRadicals);
    // Glyph 0 is the missing glyph, and when several radicals share a glyph, the lowest code point
    // is kept.
    for (qsizetype i = 0; i < glyphs.size() && i < allRadicals.size(); ++i)
      if (glyphs[i] != 0 && !radicalOfGlyph.count(glyphs[i])) radicalOfGlyph[glyphs[i]] = allRadicals[i].unicode();
    for (const char16_t c : ideographs) {
      const QList<quint32> glyph = font.glyphIndexesForString(QString(QChar(c)));
      if (glyph.isEmpty() || glyph.front() == 0) continue;
      // emplace keeps the first pairing found, so an earlier family wins for a given radical.
      if (const auto r = radicalOfGlyph.find(glyph.front()); r != radicalOfGlyph.end()) radicals.emplace(r->second, c);
    }
  }
  return radicals;
}

// Returns false, with pdf untouched, when the expected structure is not found; returns true when
// the update was appended or nothing needed changing.
bool FinishPdf(QByteArray& pdf, const PdfFinishing& finishing) {
  PdfObjects objects(pdf);
  if (!objects.read()) return false;
  // Page numbers in jump targets and outline entries index this list of references taken from the
  // /Kids of the root's /Pages.
  const int pagesRef = PdfObjects::referenceAfter(objects.object(objects.root()), "/Pages");
  const QByteArray pagesDict = objects.object(pagesRef);
  const qsizetype kids = pagesDict.indexOf("/Kids");
  if (kids < 0) return false;
  const std::vector<int> pages =
      PdfObjects::references(pagesDict.mid(kids, pagesDict.indexOf(']', kids) - kids));
  if (pages.empty()) return false;
  const auto pageTop = [&](int page) {
    static const QRegularExpression box(R"(/MediaBox\s*\[\s*[-\d.]+\s+[-\d.]+\s+[-\d.]+\s+([-\d.]+))");
    const auto match = box.match(QString::fromLatin1(objects.object(pages[static_cast<std::size_t>(page)])));
    // Uses the fourth /MediaBox number, the page's top, with the fixed fallback when the page has
    // none.
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("842");
  };
  const auto destination = [&](int page) -> QByteArray {
    // Out-of-range page numbers are clamped to the first or last page, and /XYZ with left 0, the
    // page top and null zoom keeps the viewer's zoom.
    page = std::clamp(page, 0, static_cast<int>(pages.size()) - 1);
    return "[" + QByteArray::number(pages[static_cast<std::size_t>(page)]) + " 0 R /XYZ 0 " + pageTop(page) + " null]";
  };

  std::map<int, QByteArray> written;  // object number → its text, new or replacing the old
  // New objects are numbered upward from the old /Size.
  int next = objects.size();

  // Jumps: the writer made them web links to the jump scheme.
  if (!finishing.jumpScheme.isEmpty()) {
    // Matches URIs of the form (scheme:N), where N is the key looked up in jumpPages.
    const QRegularExpression jumpUri("/URI\\s*\\(" + QRegularExpression::escape(finishing.jumpScheme) + R"(:(\d+)\))");
    static const QRegularExpression rect(R"(/Rect\s*\[[^\]]*\])");
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const QByteArray page = objects.object(pages[p]);
      QByteArray annots;
      const qsizetype at = page.indexOf("/Annots");
      if (at < 0) continue;
      // /Annots is either a reference to an array object or an inline array, and only the 24 bytes
      // after the key are searched for a reference.
      const int annotsRef = PdfObjects::referenceAfter(page.mid(at, 24), "/Annots");
      annots = annotsRef > 0 ? objects.object(annotsRef) : page.mid(at, page.indexOf(']', at) - at + 1);
      for (const int annot : PdfObjects::references(annots)) {
        const QString text = QString::fromLatin1(objects.object(annot));
        const auto jump = jumpUri.match(text);
        if (!jump.hasMatch()) continue;
        const auto target = finishing.jumpPages.find(jump.captured(1).toInt());
        const auto r = rect.match(text);
        // When there is no /Rect match, captured(0) is empty, so the rewritten annotation has no
        // rectangle either.
        if (target == finishing.jumpPages.end() || !r.hasMatch()) {
          // Nowhere to go: a link without an action.
          written[annot] = "<<\n/Type /Annot\n/Subtype /Link\n" + r.captured(0).toLatin1() + "\n/Border [0 0 0]\n>>";
          continue;
        }
        // The annotation is rebuilt from scratch, so any keys other than type, rectangle, border
        // and destination are dropped.
        written[annot] = "<<\n/Type /Annot\n/Subtype /Link\n" + r.captured(0).toLatin1() + "\n/Border [0 0 0]\n/Dest " +
                         destination(target->second) + "\n>>";
      }
    }
  }

  // Text layer: ToUnicode maps that read shared glyphs as radicals.
  static const QRegularExpression toUnicode(R"(/ToUnicode\s+(\d+)\s+0\s+R)");
  std::map<int, bool> seen;
  // Scans the whole file's text so every font's ToUnicode reference is found, wherever it occurs.
  for (auto it = toUnicode.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
    const int number = it.next().captured(1).toInt();
    // Each map is handled once, and only when the xref lists it.
    if (seen[number] || !objects.offsets().count(number)) continue;
    seen[number] = true;
    const std::optional<QByteArray> data = objects.streamData(number);
    if (!data || !data->contains("begincmap")) continue;
    // The rewritten map is written as an uncompressed stream with its exact /Length.
    if (const auto rewritten = RewriteToUnicode(*data, finishing.shownText, finishing.radicals))
      written[number] = "<< /Length " + QByteArray::number(rewritten->size()) + " >>\nstream\n" + *rewritten + "\nendstream";
  }

  // The outline, one item per entry, nested as the entries are.
  if (!finishing.outline.empty()) {
    // The outline root takes the first new number, and its items take the following numbers in
    // entry order.
    const int outlinesRef = next++;
    const std::size_t n = finishing.outline.size();
    std::vector<int> number(n), parent(n, -1);
    for (std::size_t i = 0; i < n; ++i) number[i] = next++;
    std::vector<std::vector<std::size_t>> children(n);
    std::vector<std::size_t> topLevel;
    std::vector<std::size_t> stack;  // the open items, deepest last
    for (std::size_t i = 0; i < n; ++i) {
      // Open items at the same or greater depth are popped, leaving the parent on top, so depths
      // 0,1,1,0 make items 1 and 2 children of 0 and item 3 top-level; negative depths count as 0.
      const int depth = std::max(0, finishing.outline[i].depth);
      while (!stack.empty() && std::max(0, finishing.outline[stack.back()].depth) >= depth) stack.pop_back();
      if (stack.empty()) topLevel.push_back(i);
      else {
        parent[i] = static_cast<int>(stack.back());
        children[stack.back()].push_back(i);
      }
      stack.push_back(i);
    }
    // Counts all descendants; since /Count is positive, every item with children opens expanded.
    std::function<int(std::size_t)> descendants = [&](std::size_t i) {
      int count = 0;
      for (const std::size_t c : children[i]) count += 1 + descendants(c);
      return count;
    };
    const auto link = [&](const std::vector<std::size_t>& siblings, QByteArray& into, std::size_t i) {
      // The item's place among its siblings decides /Prev and /Next, so the first sibling has no
      // /Prev and the last has no /Next.
      const auto pos = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), i) - siblings.begin());
      if (pos > 0) into += "/Prev " + QByteArray::number(number[siblings[pos - 1]]) + " 0 R\n";
      if (pos + 1 < siblings.size()) into += "/Next " + QByteArray::number(number[siblings[pos + 1]]) + " 0 R\n";
    };
    // After the loop total equals the number of entries, which becomes the root's /Count.
    int total = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const PdfOutlineEntry& e = finishing.outline[i];
      QByteArray item = "<<\n/Title " + TextString(e.title) + "\n/Parent " +
                        QByteArray::number(parent[i] < 0 ? outlinesRef : number[static_cast<std::size_t>(parent[i])]) +
                        " 0 R\n";
      link(parent[i] < 0 ? topLevel : children[static_cast<std::size_t>(parent[i])], item, i);
      if (!children[i].empty()) {
        item += "/First " + QByteArray::number(number[children[i].front()]) + " 0 R\n/Last " +
                QByteArray::number(number[children[i].back()]) + " 0 R\n/Count " + QByteArray::number(descendants(i)) + "\n";
      }
      item += "/Dest " + destination(e.page) + "\n>>";
      written[number[i]] = item;
      ++total;
    }
    // topLevel cannot be empty, because the first entry always meets an empty stack.
    written[outlinesRef] = "<<\n/Type /Outlines\n/First " + QByteArray::number(number[topLevel.front()]) + " 0 R\n/Last " +
                           QByteArray::number(number[topLevel.back()]) + " 0 R\n/Count " + QByteArray::number(total) + "\n>>";
    QByteArray catalog = objects.object(objects.root());
    const qsizetype end = catalog.lastIndexOf(">>");
    if (end < 0) return false;
    // Replaces the catalog's final >> to add the outline and ask viewers to open the outline pane.
    catalog = catalog.left(end) + "/Outlines " + QByteArray::number(outlinesRef) + " 0 R\n/PageMode /UseOutlines\n>>";
    written[objects.root()] = catalog;
  }

  // With no changes, the file stays byte for byte as it was.
  if (written.empty()) return true;
  // Starts the update on a fresh line.
  QByteArray update = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
  std::map<int, qsizetype> at;
  for (const auto& [number, text] : written) {
    // Offsets are counted from the start of the file, as the xref requires.
    at[number] = pdf.size() + update.size();
    update += QByteArray::number(number) + " 0 obj\n" + text + "\nendobj\n";
  }
  const qsizetype xref = pdf.size() + update.size();
  update += "xref\n";
  // Writes one subsection per object, each entry exactly 20 bytes: a ten-digit offset, generation
  // 00000, n, a space and LF.
  for (const auto& [number, offset] : at)
    update += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  // /Size covers both old and new numbers, and /Prev chains to the old table so readers still find
  // every unchanged object.
  update += "trailer\n<<\n/Size " + QByteArray::number(std::max(next, objects.size())) + "\n/Root " +
            QByteArray::number(objects.root()) + " 0 R\n";
  // An existing /Info is carried over into the new trailer.
  if (objects.info() > 0) update += "/Info " + QByteArray::number(objects.info()) + " 0 R\n";
  update += "/Prev " + QByteArray::number(objects.xref()) + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  pdf += update;
  return true;
}

}  // namespace brenquil
