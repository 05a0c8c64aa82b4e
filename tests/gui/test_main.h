#pragma once

// The widget tests run inside the reader's own application object, so an exception that
// escapes a handler is shown as it is in the program. They run in a Chinese locale, where the
// window shows its texts as written; a test that wants English asks for it. Each test program gets a temporary
// folder of its own, so the attachments the reader extracts never land in the user's real
// attachment folder and programs running side by side never meet.
#include <QTest>
#include <stdlib.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/application.h"
#include "app/language.h"

namespace brenquil::test {

class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenquil-gui-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("cannot make the tests' temporary folder");  // never fall back to the real one
      std::exit(1);
    }
    path_ = pattern;
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

 private:
  std::string path_;
};

}  // namespace brenquil::test

#define BRENQUIL_GUI_TEST_MAIN(TestClass)                   \
  int main(int argc, char** argv) {                         \
    brenquil::test::OwnTemporaryFolder temporaryFolder;     \
    brenquil::BrenquilApplication app(argc, argv);          \
    app.setAttribute(Qt::AA_Use96Dpi, true);                \
    QLocale::setDefault(QLocale(QLocale::Chinese));         \
    brenquil::UseLanguage(QLocale());                       \
    TestClass test;                                         \
    return QTest::qExec(&test, argc, argv);                 \
  }
