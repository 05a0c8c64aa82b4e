// The exported PDF as a reader of it sees it: the text layer gives back the note's characters
// (Chinese ones included), the page has margins and numbers, the title is printed once, web
// links and links between the exported notes work, the outline is the branch and the book's
// title is the document's. Read back with poppler's pdftotext/pdfinfo and qpdf's JSON view.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <cstdlib>

#include "book/toc_model.h"
#include "reading/note_export.h"
#include "richview/rich_view_edit.h"
#include "tests/gui/reader_fixture.h"
#include "tests/gui/test_main.h"
#include "ui/pdf_finishing.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

QByteArray Output(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(60000)) return {};
  return p.readAllStandardOutput();
}

// The text layer, without the page numbers of the footer.
QString TextLayer(const QString& pdf) {
  QString text = QString::fromUtf8(Output("pdftotext", {"-enc", "UTF-8", pdf, "-"}));
  text.remove(QRegularExpression(R"((^|\n)\d+ ?/ ?\d+(?=\n|\f|$))"));
  return text;
}

// Line breaks (and the spaces a line break replaces) do not count.
QString Flat(QString text) {
  text.replace('\f', ' ');
  return text.simplified().remove(' ');
}

// The entries' notes in display order: 0 图片 (starts with its title), 1 Latin (does not),
// 2 目录 with 3 一二 and 4 Café below it, 5 Outside, 6 笔画.
const std::map<std::string, std::string>& Source() {
  static const std::map<std::string, std::string> files = {
      {"book.ini", "[Book]\nTitle=Export Book\n"},
      {"toc.txt", "图片 = pictures.md\n"
                  "Latin = latin.md\n"
                  "目录 = contents.md\n"
                  "  一二 = radicals.md\n"
                  "  Café = cafe.md\n"
                  "Outside = outside.md\n"
                  "笔画 = strokes.md\n"},
      {"pictures.md", "图片\n\n这是一张图片。搜索图片应能找到它。\n"},
      {"latin.md", "Quick brown fox jumps over the lazy dog; naïve café, Œuvre, 1.5 × 2 = 3.\n"},
      {"contents.md", "目录\n\nSee [the radicals](radicals.md), [the café](cafe.md), "
                      "[outside](outside.md) and [the web](https://example.org/page).\n"},
      {"radicals.md", "一二\n\n一二子文片用目示面 长 见 言 门 马 鱼 鸟 齿 龙 龟。\n"},
      {"cafe.md", "Café\n\n" + std::string(400, 'x') + "\n\nBack to [the contents](contents.md).\n"},
      {"outside.md", "Outside the branch.\n"},
      // The first twelve radicals' ideographs in their order: the writer maps a run of glyphs
      // to a run of characters at once.
      {"strokes.md", "笔画\n\n一丨丶丿乙亅二亠人儿入八\n"},
  };
  return files;
}

QString Export(Reader& r, TBrenquilExeBook& w, int node, bool branch, const std::string& name) {
  w.book().ListTree()->setCurrentIndex(w.book().tocModel()->indexOfNode(node));
  const QString path = QString::fromStdString(r.folder / name);
  r.dialogs.saveAnswers = {path};
  w.paper().exportPdf(branch);
  return path;
}

// qpdf's JSON view of the file: objects by "N 0 R", pages in order and the outline.
struct PdfView {
  QJsonObject objects;
  QStringList pages;
  QJsonArray outlines;

  explicit PdfView(const QString& pdf) {
    const QJsonObject json = QJsonDocument::fromJson(Output("qpdf", {"--json", pdf})).object();
    for (const QJsonValue& page : json["pages"].toArray()) pages << page.toObject()["object"].toString();
    outlines = json["outlines"].toArray();
    for (const QJsonValue& part : json["qpdf"].toArray()) {
      const QJsonObject o = part.toObject();
      for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key().startsWith("obj:")) objects[it.key().mid(4)] = it.value().toObject()["value"];
    }
  }
  QJsonObject object(const QString& ref) const { return objects[ref].toObject(); }
  // Each link of a page: its web address, or "page N" for a jump (pages counted from 1).
  QStringList linksOn(int page) const {
    QStringList links;
    const QJsonValue annots = object(pages[page])["/Annots"];  // the array, or a reference to it
    for (const QJsonValue& a : annots.isString() ? objects[annots.toString()].toArray() : annots.toArray()) {
      const QJsonObject annot = object(a.toString());
      if (annot.contains("/Dest")) links << QString("page %1").arg(pages.indexOf(annot["/Dest"].toArray()[0].toString()) + 1);
      else if (annot.contains("/A")) links << annot["/A"].toObject()["/URI"].toString().mid(2);  // "u:" prefix
    }
    return links;
  }
};

}  // namespace

class PdfExportTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!Have("pdftotext") || !Have("pdfinfo")) QSKIP("poppler-utils are missing");
  }

  // pdftotext gives back what the note view shows, character for character: a heading of the
  // title only where the note's first line is not its title.
  void textLayerIsTheNoteText_data() {
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("headed");
    QTest::newRow("图片: ideographs whose glyphs radicals share") << 0 << false;
    QTest::newRow("Latin: accents, ligature, signs; title not in the note") << 1 << true;
    QTest::newRow("一二子文片用目示面 and simplified radicals") << 3 << false;
    QTest::newRow("ideographs of consecutive radicals") << 6 << false;
  }
  void textLayerIsTheNoteText() {
    QFETCH(int, node);
    QFETCH(bool, headed);
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    const QString pdf = Export(r, w, node, false, "note.pdf");
    ClickNode(w, node);
    const QString title = w.book().tocModel()->index(0, 0).isValid()
                              ? w.book().ListTree()->currentIndex().data().toString()
                              : QString();
    const QString shown = w.notes().TxtEdit()->document()->toPlainText();
    const QString expected = headed ? title + "\n" + shown : shown;
    const QString layer = TextLayer(pdf);
    QCOMPARE(Flat(layer), Flat(expected));
    if (!headed) QCOMPARE(layer.count(title), shown.count(title));  // the title once
  }

  // The branch as a document: margins, numbered pages, the book's title, an outline that
  // mirrors the branch, web links and jumps to the exported notes.
  void branchIsADocument() {
    if (!Have("qpdf")) QSKIP("qpdf is missing");
    Reader r;
    auto& w = r.start(BuildBookBytes(Source()), {"--no-remember"});
    const QString pdf = Export(r, w, 2, true, "branch.pdf");

    const QString info = QString::fromUtf8(Output("pdfinfo", {pdf}));
    QVERIFY2(info.contains(QRegularExpression("Title:\\s+Export Book\n")), qPrintable(info));
    const int pageCount = QRegularExpression(R"(Pages:\s+(\d+))").match(info).captured(1).toInt();
    QCOMPARE(pageCount, 3);  // each note from a new page

    // Margins between 15 and 20 mm on every side the text reaches (in points, 1 mm = 2.835).
    const QString boxes = QString::fromUtf8(Output("pdftotext", {"-bbox", pdf, "-"}));
    double left = 1e9, top = 1e9, right = 0, bottom = 0, width = 0, height = 0;
    const QRegularExpression page(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
    const QRegularExpression word(R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<)re");
    width = page.match(boxes).captured(1).toDouble();
    height = page.match(boxes).captured(2).toDouble();
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
      const auto m = it.next();
      if (QRegularExpression(R"(^\d+$|^/$)").match(m.captured(5)).hasMatch()) {
        bottom = std::max(bottom, m.captured(4).toDouble());  // the footer sits in the margin
        continue;
      }
      left = std::min(left, m.captured(1).toDouble());
      top = std::min(top, m.captured(2).toDouble());
      right = std::max(right, m.captured(3).toDouble());
    }
    QVERIFY2(left >= 15 * 2.835 && left <= 20 * 2.835, qPrintable(QString::number(left)));
    QVERIFY2(top >= 15 * 2.835 && top <= 21 * 2.835, qPrintable(QString::number(top)));
    QVERIFY2(width - right >= 15 * 2.835, qPrintable(QString::number(width - right)));
    QVERIFY2(bottom < height && bottom > height - 18 * 2.835, qPrintable(QString::number(bottom)));

    const QStringList pages = TextLayer(pdf).split('\f');
    const QString raw = QString::fromUtf8(Output("pdftotext", {"-enc", "UTF-8", pdf, "-"}));
    for (int p = 1; p <= pageCount; ++p)
      QVERIFY2(raw.contains(QRegularExpression(QString("\n%1 ?/ ?%2\n").arg(p).arg(pageCount))), qPrintable(raw));
    QVERIFY(pages[0].startsWith(QString::fromUtf8("目录")));

    const PdfView view(pdf);
    QCOMPARE(view.pages.size(), pageCount);
    QCOMPARE(view.outlines.size(), 1);
    const QJsonObject top0 = view.outlines[0].toObject();
    QCOMPARE(top0["title"].toString(), QString::fromUtf8("目录"));
    QCOMPARE(top0["destpageposfrom1"].toInt(), 1);
    const QJsonArray kids = top0["kids"].toArray();
    QCOMPARE(kids.size(), 2);
    QCOMPARE(kids[0].toObject()["title"].toString(), QString::fromUtf8("一二"));
    QCOMPARE(kids[0].toObject()["destpageposfrom1"].toInt(), 2);
    QCOMPARE(kids[1].toObject()["title"].toString(), QString::fromUtf8("Café"));
    QCOMPARE(kids[1].toObject()["destpageposfrom1"].toInt(), 3);

    // The contents page: two jumps into the branch, the web address; "outside" is not in the
    // PDF and leads nowhere. The café's link leads back to the first page.
    QCOMPARE(view.linksOn(0), (QStringList{"page 2", "page 3", "https://example.org/page"}));
    QCOMPARE(view.linksOn(2), QStringList{"page 1"});
    QCOMPARE(Output("qpdf", {"--check", pdf}).contains("No syntax or stream encoding errors"), true);
  }

  // A file not laid out as the writer lays it out is left exactly as it is: one damaged field
  // per row.
  void finishingLeavesAStrangeFileAlone_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("finished");
    QTest::newRow("as written") << QByteArray() << QByteArray() << true;
    QTest::newRow("no startxref") << QByteArray("startxref") << QByteArray("startxxxx") << false;
    QTest::newRow("startxref past the end") << QByteArray("startxref\n") << QByteArray("startxref\n99999999") << false;
    QTest::newRow("no xref table there") << QByteArray("\nxref\n") << QByteArray("\nxreg\n") << false;
    QTest::newRow("no trailer") << QByteArray("trailer") << QByteArray("trailor") << false;
    QTest::newRow("no root") << QByteArray("/Root") << QByteArray("/Rook") << false;
    QTest::newRow("no page list") << QByteArray("/Kids") << QByteArray("/Kidz") << false;
  }
  void finishingLeavesAStrangeFileAlone() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, finished);
    QByteArray pdf;
    {
      QBuffer buffer(&pdf);
      buffer.open(QIODevice::WriteOnly);
      QPdfWriter writer(&buffer);
      QPainter painter(&writer);
      painter.drawText(100, 100, QString::fromUtf8("图片 一二"));
    }
    if (!from.isEmpty()) {
      const qsizetype at = pdf.lastIndexOf(from);
      QVERIFY(at >= 0);
      pdf.replace(at, from.size(), to);
    }
    const QByteArray before = pdf;
    PdfFinishing finishing;
    finishing.outline = {{"图片", 0, 0}};
    finishing.shownText = QString::fromUtf8("图片 一二");
    finishing.radicals = RadicalsSharingGlyphs(finishing.shownText, {"Noto Sans CJK SC"});
    QCOMPARE(FinishPdf(pdf, finishing), finished);
    if (!finished) QCOMPARE(pdf, before);
    else QVERIFY(pdf.startsWith(before) && pdf.size() > before.size());  // an update after the file
  }
};

BRENQUIL_GUI_TEST_MAIN(PdfExportTest)
#include "pdf_export_test.moc"
