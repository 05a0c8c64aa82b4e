// The window's one picture decoder: the bytes say what a picture is where they can, the name
// decides only where they cannot, and every failure names the picture.
#include <QBuffer>
#include <QTest>

#include "tests/support_error.h"
#include "tests/support_source_tree.h"
#include "ui/picture_decoder.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

// Paints a solid picture, 7 by 5 unless told otherwise, and saves it through Qt's writer for the
// format. The bytes therefore carry that format's real signature, and the decoded size can be
// checked against the size asked for here.
QByteArray Encoded(const char* format, QSize size = {7, 5}) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes;
}

// A one-pixel GIF89a: Qt reads GIF but cannot write it.
QByteArray Gif() {
  return QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

// Views the array's bytes without copying, so the view is valid only while the QByteArray lives. A
// temporary such as Encoded("JPG") passed inside the same call lives to the end of that full
// expression, which is long enough.
std::span<const std::uint8_t> Span(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

// Lets QTest data columns hold PictureKind values and lets QFETCH read them back.
Q_DECLARE_METATYPE(brenquil::PictureKind)

class PictureDecoderTest : public QObject {
  Q_OBJECT

 private slots:
  // Extensions match whatever their case, and a folder before the name does not matter. An
  // extension outside the listed kinds, as tif, gives Unknown, and so does the bare word "jpg"
  // with no dot before it.
  void kindOfName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<PictureKind>("kind");
    QTest::newRow("jpg in capitals") << "a.JPG" << PictureKind::Jpeg;
    QTest::newRow("jpeg") << "dir/a.jpeg" << PictureKind::Jpeg;
    QTest::newRow("png") << "b.Png" << PictureKind::Png;
    QTest::newRow("gif") << "c.gif" << PictureKind::Gif;
    QTest::newRow("dib is a bitmap") << "d.DIB" << PictureKind::Bmp;
    QTest::newRow("ico") << "e.ico" << PictureKind::Ico;
    QTest::newRow("wmf") << "f.WMF" << PictureKind::Metafile;
    QTest::newRow("emf") << "g.emf" << PictureKind::Metafile;
    QTest::newRow("tif") << "h.tif" << PictureKind::Unknown;
    QTest::newRow("no extension") << "jpg" << PictureKind::Unknown;
  }
  void kindOfName() {
    QFETCH(QString, name);
    QFETCH(PictureKind, kind);
    QCOMPARE(PictureKindOfName(name), kind);
  }

  // Each row: the bytes, what they are decoded as when they say nothing, and the outcome: the
  // picture's size, or the start of the error.
  void decodeSignatureFirst_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureKind>("otherwise");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error");
    // Rows with a fallback kind that differs from the bytes, such as PNG with Jpeg, show that a
    // recognised signature overrides the fallback, so the size is still 7 by 5.
    QTest::newRow("JPEG") << Encoded("JPG") << PictureKind::Jpeg << QSize(7, 5) << "";
    QTest::newRow("PNG where JPEG is expected") << Encoded("PNG") << PictureKind::Jpeg << QSize(7, 5) << "";
    QTest::newRow("BMP named as PNG") << Encoded("BMP") << PictureKind::Png << QSize(7, 5) << "";
    QTest::newRow("GIF") << Gif() << PictureKind::Jpeg << QSize(1, 1) << "";
    QTest::newRow("ICO") << Encoded("ICO", {16, 16}) << PictureKind::Jpeg << QSize(16, 16) << "";
    // With bytes of no known signature, the fallback decides the message. Jpeg gives the JPEG
    // decoder's error, Unknown gives a fixed sentence, and Png is checked only up to the prefix
    // that names the picture.
    QTest::newRow("junk as JPEG") << QByteArray("not a picture") << PictureKind::Jpeg << QSize()
                                  << "Cannot load the picture x.pic: JPEG error";
    QTest::newRow("junk as PNG") << QByteArray("not a picture") << PictureKind::Png << QSize()
                                 << "Cannot load the picture x.pic: ";
    QTest::newRow("junk of no kind") << QByteArray("not a picture") << PictureKind::Unknown << QSize()
                                     << "Cannot load the picture x.pic: not a picture of a known format";
    // A Metafile fallback is refused as unsupported instead of being decoded, and the message ends
    // with the name.
    QTest::newRow("a metafile") << QByteArray("\xD7\xCD\xC6\x9A metafile") << PictureKind::Metafile << QSize()
                                << "Unsupported picture format: x.pic";
    // The first 30 bytes keep the PNG signature but drop the rest of the file, so decoding fails
    // even though it is steered to PNG.
    QTest::newRow("a cut PNG") << Encoded("PNG").left(30) << PictureKind::Jpeg << QSize()
                               << "Cannot load the picture x.pic: ";
  }
  void decodeSignatureFirst() {
    QFETCH(QByteArray, bytes);
    QFETCH(PictureKind, otherwise);
    QFETCH(QSize, size);
    QFETCH(QString, error);
    // A decode that returns must belong to a row with an empty error. A throw must be an Error of
    // kind Picture whose text starts with the row's prefix. Any other exception type escapes the
    // catch and fails the slot.
    try {
      const QImage image = DecodePicture(Span(bytes), otherwise, "x.pic");
      QVERIFY2(error.isEmpty(), "decoded what should fail");
      QCOMPARE(image.size(), size);
    } catch (const Error& e) {
      QVERIFY2(e.kind() == ErrorKind::Picture, e.what());
      QVERIFY2(!error.isEmpty() && QString(e.what()).startsWith(error), e.what());
    }
  }

  // Where the name chooses, it chooses even against the bytes.
  void decodeAsTheNameSays() {
    // DecodePictureAs ignores the signature, so JPEG bytes read as PNG throw a Picture error.
    QCOMPARE(test::ThrownKind([] { (void)DecodePictureAs(Span(Encoded("JPG")), PictureKind::Png, "x.png"); }),
             ErrorKind::Picture);
    QCOMPARE(DecodePictureAs(Span(Encoded("PNG")), PictureKind::Png, "x.png").size(), QSize(7, 5));
  }

  // Files behave like byte decoding: a JPEG saved as .png still loads at 7 by 5. Junk given the
  // Metafile kind throws a Picture error, and a missing file throws some std::exception whose kind
  // is not checked.
  void pictureFiles() {
    TempFolder folder;
    folder.write("jpeg.png", Encoded("JPG").toStdString());
    folder.write("junk.wmf", "not a picture");
    const QString dir = QString::fromStdString(folder.path());
    QCOMPARE(LoadPictureFile(dir + "/jpeg.png", PictureKind::Png).size(), QSize(7, 5));
    QCOMPARE(test::ThrownKind([&] { (void)LoadPictureFile(dir + "/junk.wmf", PictureKind::Metafile); }),
             ErrorKind::Picture);
    QVERIFY_THROWS_EXCEPTION(std::exception, LoadPictureFile(dir + "/missing.jpg", PictureKind::Jpeg));
  }
};

QTEST_MAIN(PictureDecoderTest)
#include "picture_decoder_test.moc"
