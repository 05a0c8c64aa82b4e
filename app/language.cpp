#include "app/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace brenquil {

bool PrefersChinese(const QLocale& locale) {
  const QStringList languages = locale.uiLanguages();
  const QString first = languages.isEmpty() ? locale.name() : languages.front();
  return first.startsWith("zh", Qt::CaseInsensitive);
}

namespace {

constexpr const char* kToolkitChinese = "ToolkitChinese";

void DropToolkitChinese() {
  // A translator takes itself out of the application when deleted.
  for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>(kToolkitChinese)) delete t;
}

// The toolkit's own texts (the file dialog, OK and Cancel) in the window's Chinese, which is
// written in simplified characters whatever the region. English needs none: it is the
// toolkit's own.
void UseToolkitChinese() {
  DropToolkitChinese();
  auto* translator = new QTranslator(QCoreApplication::instance());
  translator->setObjectName(kToolkitChinese);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;  // not installed: the toolkit stays in English
    return;
  }
  QCoreApplication::installTranslator(translator);
}

}  // namespace

bool UseLanguage(const QLocale& locale) {
  // Owned by the application object, so it goes with it.
  static QPointer<QTranslator> english;
  delete english.data();  // a translator takes itself out of the application when deleted
  if (PrefersChinese(locale)) {
    UseToolkitChinese();
    return false;
  }
  DropToolkitChinese();
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Built into the program from app/translations/brenquil_en.ts.
  if (!translator->load(":/i18n/brenquil_en.qm")) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  english = translator;
  return true;
}

}  // namespace brenquil
