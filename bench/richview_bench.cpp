// Loading and formatting a 1 MB note with 200 pictures in the note view, against putting the
// same text as plain text into a QTextDocument and laying it out, in one run.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <string>

#include "ratio_reporter.h"
#include "richview/rich_view_edit.h"
#include "richview/core/rvf.h"
#include "richview/core/txt_style.h"

namespace {

using namespace brenquil;

// 1 << 20 is 1,048,576 bytes of paragraph and link text. The loop stops at the first paragraph
// that reaches it, so the text ends a little over.
constexpr std::size_t kTextBytes = 1 << 20;
constexpr int kPictures = 200;
constexpr int kViewWidth = 800;

// A 64 by 48 gradient saved as PNG. The seed shifts the red channel and sets the blue one, so the
// 200 pictures differ in their bytes.
std::vector<std::uint8_t> Picture(int seed) {
  QImage image(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 4 + seed) & 255, (y * 5) & 255, seed & 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Paragraphs of about 200 characters, a link in every tenth, a picture spread evenly.
struct Note {
  QByteArray rvf;
  QString plain;
};

const Note& TheNote() {
  // A function-local static, built on the first call and shared by both benchmarks, so making the
  // note and its PNGs stays outside the timed loops.
  static const Note note = [] {
    Document doc;
    doc.styles = TxtStyle();
    std::string plain;
    const std::string sentence = "The quick brown fox jumps over the lazy dog while the reader turns a page. ";
    std::size_t bytes = 0;
    int paragraph = 0;
    while (bytes < kTextBytes) {
      Item run;
      run.startsParagraph = true;
      // Two 75-byte sentences plus the paragraph number: paragraph 0 is 151 bytes and paragraph
      // 1000 is 154, about 6,780 paragraphs in all.
      run.text = sentence + sentence + std::to_string(paragraph);
      bytes += run.text.size();
      plain += run.text + "\n";
      doc.items.push_back(run);
      if (paragraph % 10 == 0) {
        Item link;
        link.textStyle = kTextJump;
        link.text = " see more";
        link.tag = "@01$p" + std::to_string(paragraph);
        bytes += link.text.size();
        // The link text follows the newline, so in the plain text each " see more" opens the next
        // paragraph's line.
        plain += link.text;
        doc.items.push_back(link);
      }
      ++paragraph;
    }
    // With about 6,780 paragraphs, every is 33, so picture i goes after paragraph 33 * i, from 0
    // up to 6,567. Fewer than 200 paragraphs would make every 0 and put all the pictures after
    // paragraph 0.
    const int every = paragraph / kPictures;
    for (int i = kPictures - 1; i >= 0; --i) {
      Item pic;
      pic.kind = ItemKind::Picture;
      pic.picture = Picture(i);
      // Find the item that starts paragraph i * every and put the picture after its text.
      int seen = -1;
      for (std::size_t k = 0; k < doc.items.size(); ++k) {
        if (doc.items[k].startsParagraph && ++seen == i * every) {
          // The picture goes right after the paragraph's run item, ahead of the link item that
          // paragraphs 0, 10, 20 and so on carry.
          doc.items.insert(doc.items.begin() + static_cast<std::ptrdiff_t>(k) + 1, pic);
          break;
        }
      }
    }
    const auto rvf = WriteRvf(doc);
    return Note{QByteArray(reinterpret_cast<const char*>(rvf.data()), static_cast<qsizetype>(rvf.size())),
                QString::fromStdString(plain)};
  }();
  return note;
}

void BM_LoadAndFormatNote(benchmark::State& state) {
  const Note& note = TheNote();
  RichViewEdit view;
  view.resize(kViewWidth, 600);
  view.show();  // the view lays out at its viewport width only once shown
  // One view reloads the note each round, so creating and showing it are not timed.
  for (auto _ : state) {
    if (!view.LoadRVF(note.rvf)) state.SkipWithError("note did not load");
    view.Format();
    benchmark::DoNotOptimize(view.document()->pageCount());
  }
  state.counters["height"] = view.document()->size().height();
  // These bytes are the RVF, pictures included, while the plain benchmark counts only the plain
  // text, so the two byte rates measure different inputs.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * note.rvf.size());
}
BENCHMARK(BM_LoadAndFormatNote)->Unit(benchmark::kMillisecond);

void BM_PlainTextDocument(benchmark::State& state) {
  const Note& note = TheNote();
  for (auto _ : state) {
    // A new document each round, so its construction counts in the plain figure.
    QTextDocument doc;
    doc.setTextWidth(kViewWidth);
    doc.setPlainText(note.plain);
    // Laying out the last block lays out the whole text, as Format does.
    benchmark::DoNotOptimize(doc.documentLayout()->blockBoundingRect(doc.lastBlock()));
    state.counters["height"] = doc.size().height();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * note.plain.size());
}
BENCHMARK(BM_PlainTextDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform unless the environment already names one, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  brenquil::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio("Note view load+format vs plain QTextDocument (speed ratio)", "BM_LoadAndFormatNote",
                      "BM_PlainTextDocument");
  reporter.PrintSeconds("Note view: load and format 1 MB, 200 pictures", "BM_LoadAndFormatNote", 1e3, "ms");
  reporter.PrintSeconds("Plain QTextDocument: same text", "BM_PlainTextDocument", 1e3, "ms");
  brenquil::bench::RatioReporter::PrintMachine();
  return 0;
}
